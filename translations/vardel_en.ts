<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AlertRules</name>
    <message>
        <source>Vardel: Daten</source>
        <translation>Vardel: data</translation>
    </message>
    <message>
        <source>Es kommen wieder aktuelle Daten</source>
        <translation>Current data are arriving again</translation>
    </message>
    <message>
        <source>Vardel: keine aktuellen Daten</source>
        <translation>Vardel: no current data</translation>
    </message>
    <message>
        <source>Keine aktuellen Daten vom Router</source>
        <translation>No current data from the router</translation>
    </message>
    <message>
        <source>Vardel: Signal</source>
        <translation>Vardel: signal</translation>
    </message>
    <message>
        <source>Signal wieder über %1 dBm</source>
        <translation>Signal above %1 dBm again</translation>
    </message>
    <message>
        <source>Vardel: schwaches Signal</source>
        <translation>Vardel: weak signal</translation>
    </message>
    <message>
        <source>Signal unter %1 dBm seit %2 s</source>
        <translation>Signal below %1 dBm for %2 s</translation>
    </message>
    <message>
        <source>Vardel: GPS</source>
        <translation>Vardel: GPS</translation>
    </message>
    <message>
        <source>GPS-Position wieder verfügbar</source>
        <translation>GPS position available again</translation>
    </message>
    <message>
        <source>GPS-Position verloren seit %1 s</source>
        <translation>GPS position lost for %1 s</translation>
    </message>
    <message>
        <source>Vardel: Dead Reckoning</source>
        <translation>Vardel: Dead Reckoning</translation>
    </message>
    <message>
        <source>Dead-Reckoning-Sensoren wieder in Ordnung</source>
        <translation>Dead reckoning sensors back to normal</translation>
    </message>
    <message>
        <source>Störung eines Dead-Reckoning-Sensors</source>
        <translation>Dead reckoning sensor failure</translation>
    </message>
    <message>
        <source>Tessaro Vardel</source>
        <translation>Tessaro Vardel</translation>
    </message>
    <message>
        <source>keine aktuellen Daten</source>
        <translation>no current data</translation>
    </message>
    <message>
        <source>, vor %1 s</source>
        <translation>, %1 s ago</translation>
    </message>
</context>
<context>
    <name>Dialog</name>
    <message>
        <source>Verbindungsoptionen</source>
        <translation>Connection options</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Serieller Port&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Serial port&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:10pt;&quot;&gt;Dateneingang&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:10pt;&quot;&gt;Data input&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>13179</source>
        <translation>13179</translation>
    </message>
    <message>
        <source> UDP Port</source>
        <translation> UDP port</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Port&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Port&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>0.0.0.0</source>
        <translation>0.0.0.0</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Baudrate&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Baud rate&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Serielle Schnittstelle</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>Änderungen speichern</source>
        <translation>Save changes</translation>
    </message>
    <message>
        <source>TCP Client</source>
        <translation>TCP client</translation>
    </message>
    <message>
        <source>IP-Adresse</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>UDP Host</source>
        <translation>UDP host</translation>
    </message>
    <message>
        <source>UDP Port</source>
        <translation>UDP port</translation>
    </message>
    <message>
        <source>TCP IP-Adresse</source>
        <translation>TCP IP address</translation>
    </message>
    <message>
        <source>TCP Port</source>
        <translation>TCP port</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Die Konfigurationsdatei kann nicht geöffnet werden
 Änderungen werden nicht gespeichert</source>
        <translation>The configuration file cannot be opened
 Changes are not saved</translation>
    </message>
    <message>
        <source>Ungültige Zeichen in den Eingaben
Änderungen werden nicht gespeichert</source>
        <translation>Invalid characters in the input
Changes are not saved</translation>
    </message>
    <message>
        <source>Die Konfigurationsdatei wurde angelegt
%1</source>
        <translation>The configuration file was created
%1</translation>
    </message>
    <message>
        <source>Problem mit der Konfigurationsdatei
 Änderungen werden nicht gespeichert</source>
        <translation>Problem with the configuration file
 Changes are not saved</translation>
    </message>
    <message>
        <source>Änderungen wurden gespeichert
%1</source>
        <translation>Changes were saved
%1</translation>
    </message>
    <message>
        <source>Ungültige Adresse im Feld „%1“: %2
Änderungen werden nicht übernommen</source>
        <translation>Invalid address in the field “%1”: %2
Changes are not applied</translation>
    </message>
    <message>
        <source>Ungültiger Port im Feld „%1“: %2
Änderungen werden nicht übernommen</source>
        <translation>Invalid port in the field “%1”: %2
Changes are not applied</translation>
    </message>
    <message>
        <source>Fehler: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>%1: gelesen wird %2 aus der Zeile „%3“, gespeichert ist %4</source>
        <translation>%1: %2 is read from the line “%3”, %4 was saved</translation>
    </message>
    <message>
        <source>%1: keine Zeile in der Datei setzt den gespeicherten Wert %2</source>
        <translation>%1: no line in the file sets the saved value %2</translation>
    </message>
    <message>
        <source>Die Datei wurde geschrieben, beim nächsten Start gelten aber andere Werte:
%1
%2</source>
        <translation>The file was written, but the next start will use other values:
%1
%2</translation>
    </message>
    <message>
        <source>Router-Adresse</source>
        <translation>Router address</translation>
    </message>
    <message>
        <source>Nur Daten von dieser Adresse werden angenommen</source>
        <translation>Only data from this address are accepted</translation>
    </message>
    <message>
        <source>UDP Router-Adresse</source>
        <translation>UDP router address</translation>
    </message>
</context>
<context>
    <name>FleetPage</name>
    <message>
        <source>Vardel – Flotte</source>
        <translation>Vardel – fleet</translation>
    </message>
    <message>
        <source>Router</source>
        <translation>Router</translation>
    </message>
    <message>
        <source>zuletzt gesehen</source>
        <translation>last seen</translation>
    </message>
    <message>
        <source>RX-Pegel</source>
        <translation>RX level</translation>
    </message>
    <message>
        <source>keine aktuellen Daten</source>
        <translation>no current data</translation>
    </message>
    <message>
        <source>%1 Router, %2 ohne aktuelle Daten</source>
        <translation>%1 routers, %2 without current data</translation>
    </message>
</context>
<context>
    <name>Form</name>
    <message>
        <source>Vardel</source>
        <translation>Vardel</translation>
    </message>
    <message>
        <source>* Demo Modus *</source>
        <translation>* Demo mode *</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:10pt;&quot;&gt;Signalstärke&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:10pt;&quot;&gt;Signal&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Datenupdate vor</source>
        <translation>Data age:</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;-                         &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;-                         &lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Schnelle Abfrage des RX Levels über SNMP ein- und ausschalten</source>
        <translation>Switch fast polling of the RX levels over SNMP on and off</translation>
    </message>
    <message>
        <source>schnelle Datenabfrage</source>
        <translation>fast polling</translation>
    </message>
    <message>
        <source>Signalstärke der letzten 10 Messungen, die neueste rechts</source>
        <translation>Signal strength of the last 10 readings, the newest on the right</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Mode:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Mode:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Keine Daten&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;No data&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Signalstärke:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Signal strength:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Verbindung:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Connection:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Temperatur:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Temperature:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Batteriespannung:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:8.25pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;span style=&quot; font-size:8pt;&quot;&gt;Battery voltage:&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Datenübertragung</source>
        <translation>Data transfer</translation>
    </message>
    <message>
        <source>gesendet / empfangen:</source>
        <translation>sent / received:</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Daten gesendet seit der letzten Meldung</source>
        <translation>Data sent since the last report</translation>
    </message>
    <message>
        <source>Daten empfangen seit der letzten Meldung</source>
        <translation>Data received since the last report</translation>
    </message>
    <message>
        <source>GPS Informationen</source>
        <translation>GPS information</translation>
    </message>
    <message>
        <source>Aktuelle Position:</source>
        <translation>Current position:</translation>
    </message>
    <message>
        <source>Satelliten:</source>
        <translation>Satellites:</translation>
    </message>
    <message>
        <source>Keine Daten</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>Dead Reckoning Kalibrierung:</source>
        <translation>Dead reckoning calibration:</translation>
    </message>
    <message>
        <source>Kalibrierung des Dead Reckoning im Router löschen</source>
        <translation>Delete the dead reckoning calibration in the router</translation>
    </message>
    <message>
        <source>Kalibrierung zurücksetzen</source>
        <translation>Reset calibration</translation>
    </message>
    <message>
        <source>Ticks</source>
        <translation>Ticks</translation>
    </message>
    <message>
        <source>Gyro</source>
        <translation>Gyro</translation>
    </message>
    <message>
        <source>Bias Gyro</source>
        <translation>Gyro bias</translation>
    </message>
    <message>
        <source>keine Daten</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>Sensor:</source>
        <translation>Sensor:</translation>
    </message>
    <message>
        <source>&amp;Einstellungen</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>Anzeige</source>
        <translation>View</translation>
    </message>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Verbindungsoptionen</source>
        <translation>Connection options</translation>
    </message>
    <message>
        <source>Debugfenster öffnen</source>
        <translation>Open debug window</translation>
    </message>
    <message>
        <source>Daten aufzeichnen</source>
        <translation>Record data</translation>
    </message>
    <message>
        <source>Demo</source>
        <translation>Demo</translation>
    </message>
    <message>
        <source>History</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Über Vardel...</source>
        <translation>About Vardel...</translation>
    </message>
    <message>
        <source>Beschreibung</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>Schnelle Datenabfrage</source>
        <translation>Fast polling</translation>
    </message>
    <message>
        <source>Dead Reckoning Info</source>
        <translation>Dead reckoning info</translation>
    </message>
    <message>
        <source>Dead Reckoning</source>
        <translation>Dead reckoning</translation>
    </message>
    <message>
        <source>Datenrate seit der letzten Meldung</source>
        <translation>Data rate since the last report</translation>
    </message>
    <message>
        <source>HDOP:</source>
        <translation>HDOP:</translation>
    </message>
    <message>
        <source>Höhe:</source>
        <translation>Altitude:</translation>
    </message>
</context>
<context>
    <name>HistoryExportDialog</name>
    <message>
        <source>Verlauf exportieren</source>
        <translation>Export history</translation>
    </message>
    <message>
        <source>letzte Stunde</source>
        <translation>last hour</translation>
    </message>
    <message>
        <source>heute</source>
        <translation>today</translation>
    </message>
    <message>
        <source>letzte 7 Tage</source>
        <translation>last 7 days</translation>
    </message>
    <message>
        <source>alles</source>
        <translation>everything</translation>
    </message>
    <message>
        <source>GPX (Track je Router)</source>
        <translation>GPX (a track per router)</translation>
    </message>
    <message>
        <source>KML (Punkte in Signalfarben)</source>
        <translation>KML (points in signal colours)</translation>
    </message>
    <message>
        <source>GeoJSON (Punkte)</source>
        <translation>GeoJSON (points)</translation>
    </message>
    <message>
        <source>CSV (Tabelle, auch ohne Position)</source>
        <translation>CSV (table, also without position)</translation>
    </message>
    <message>
        <source>Zeitraum:</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
</context>
<context>
    <name>HistoryWindow</name>
    <message>
        <source>5 Minuten</source>
        <translation>5 minutes</translation>
    </message>
    <message>
        <source>1 Stunde</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>24 Stunden</source>
        <translation>24 hours</translation>
    </message>
    <message>
        <source>7 Tage</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>30 Tage</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>1 Jahr</source>
        <translation>1 year</translation>
    </message>
    <message>
        <source>Kanal geöffnet</source>
        <translation>Channel opened</translation>
    </message>
    <message>
        <source>Kanal geschlossen</source>
        <translation>Channel closed</translation>
    </message>
    <message>
        <source>Kanal gewechselt</source>
        <translation>Channel switched</translation>
    </message>
    <message>
        <source>Verbindung verloren</source>
        <translation>Connection lost</translation>
    </message>
    <message>
        <source>Verbindung wieder da</source>
        <translation>Connection back</translation>
    </message>
    <message>
        <source>Keine aktuellen Daten</source>
        <translation>No current data</translation>
    </message>
    <message>
        <source>Wieder aktuelle Daten</source>
        <translation>Current data again</translation>
    </message>
    <message>
        <source>Prüfsummenfehler</source>
        <translation>Checksum errors</translation>
    </message>
    <message>
        <source>Demo gestartet</source>
        <translation>Demo started</translation>
    </message>
    <message>
        <source>Demo beendet</source>
        <translation>Demo ended</translation>
    </message>
    <message>
        <source>Kalibrierung zurückgesetzt</source>
        <translation>Calibration reset</translation>
    </message>
    <message>
        <source>Verlauf</source>
        <translation>Signal history</translation>
    </message>
    <message>
        <source>Der Verlauf ist ausgeschaltet (history = no in der Konfigurationsdatei).</source>
        <translation>The history is switched off (history = no in the configuration file).</translation>
    </message>
    <message>
        <source>Zeigt die letzten %1</source>
        <translation>Shows the last %1</translation>
    </message>
    <message>
        <source>Jetzt</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Zurück zur aktuellen Zeit; das Diagramm läuft wieder mit</source>
        <translation>Back to the present; the chart follows live again</translation>
    </message>
    <message>
        <source>Router, dessen Verlauf gezeigt wird</source>
        <translation>Router whose history is shown</translation>
    </message>
    <message>
        <source>Warum kein Verlauf gezeigt wird</source>
        <translation>Why no history is shown</translation>
    </message>
    <message>
        <source>RX-Pegel</source>
        <translation>RX level</translation>
    </message>
    <message>
        <source>dBm</source>
        <translation>dBm</translation>
    </message>
    <message>
        <source>Band %1</source>
        <translation>Band %1</translation>
    </message>
    <message>
        <source>Mausrad: zoomen, Ziehen: verschieben, Klick: Position anzeigen</source>
        <translation>Wheel: zoom, drag: pan, click: show position</translation>
    </message>
    <message>
        <source>Gesendet</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>Empfangen</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>Heute</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Dieser Monat</source>
        <translation>This month</translation>
    </message>
    <message>
        <source>Letzte 30 Tage</source>
        <translation>Last 30 days</translation>
    </message>
    <message>
        <source>Datenvolumen des Routers laut Verlauf</source>
        <translation>The router&apos;s data volume according to the history</translation>
    </message>
    <message>
        <source>RX-Pegel mit den sechs Bändern der Balkenanzeige; Mausrad zoomt, Ziehen verschiebt, ein Klick auf eine Messung mit Position öffnet die Karte</source>
        <translation>RX level with the six bands of the bar display; the wheel zooms, dragging pans, a click on a reading with a position opens the map</translation>
    </message>
    <message>
        <source>Gesendete und empfangene Bytes pro Sekunde</source>
        <translation>Bytes sent and received per second</translation>
    </message>
    <message>
        <source>Der Verlauf ist noch leer: es wurden noch keine Messungen gespeichert.</source>
        <translation>The history is still empty: no readings have been stored yet.</translation>
    </message>
    <message>
        <source>Der Verlauf kann nicht gelesen werden: %1</source>
        <translation>The history cannot be read: %1</translation>
    </message>
    <message>
        <source>Min–Max</source>
        <translation>Min–max</translation>
    </message>
    <message>
        <source>Mittel</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>keine Daten</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>RX-Pegel: %1</source>
        <translation>RX level: %1</translation>
    </message>
    <message>
        <source> dBm</source>
        <translation> dBm</translation>
    </message>
    <message>
        <source>Modus: %1</source>
        <translation>Mode: %1</translation>
    </message>
    <message>
        <source>Status: %1</source>
        <translation>State: %1</translation>
    </message>
    <message>
        <source>Position: %1</source>
        <translation>Position: %1</translation>
    </message>
    <message>
        <source> (Klick: Karte)</source>
        <translation> (click: map)</translation>
    </message>
    <message>
        <source>Ereignis %1: %2</source>
        <translation>Event %1: %2</translation>
    </message>
    <message>
        <source>Welcher Teil der gewählten Zeitspanne Daten hat</source>
        <translation>Which part of the chosen span has data</translation>
    </message>
    <message>
        <source>Keine Daten in diesem Zeitraum</source>
        <translation>No data in this period</translation>
    </message>
    <message>
        <source>Daten ab %1</source>
        <translation>Data from %1</translation>
    </message>
    <message>
        <source>Ereignis (Zeit und Art: Zeiger darauf)</source>
        <translation>Event (time and kind: point at it)</translation>
    </message>
    <message>
        <source>Demo Modus: gezeigt wird der gespeicherte Verlauf, nicht die Wiedergabe der Log-Datei.</source>
        <translation>Demo mode: this shows the stored history, not the replay of the log file.</translation>
    </message>
    <message>
        <source>Datenrate</source>
        <translation>Data rate</translation>
    </message>
    <message>
        <source>Datenvolumen</source>
        <translation>Data volume</translation>
    </message>
    <message>
        <source>Abrechnungszeitraum</source>
        <translation>Billing period</translation>
    </message>
    <message>
        <source>Karte</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>Diesen Zeitraum und Router als Abdeckungskarte im Browser zeigen</source>
        <translation>Show this period and router as a coverage map in the browser</translation>
    </message>
</context>
<context>
    <name>MapOpener</name>
    <message>
        <source>%1 nicht gefunden</source>
        <translation>%1 not found</translation>
    </message>
    <message>
        <source>%1 endete mit %2</source>
        <translation>%1 ended with %2</translation>
    </message>
</context>
<context>
    <name>MapPage</name>
    <message>
        <source>Vardel – Abdeckungskarte</source>
        <translation>Vardel – coverage map</translation>
    </message>
    <message>
        <source>Zeitraum</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>frei wählen</source>
        <translation>custom</translation>
    </message>
    <message>
        <source>von</source>
        <translation>from</translation>
    </message>
    <message>
        <source>bis</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Router</source>
        <translation>Router</translation>
    </message>
    <message>
        <source>alle Router</source>
        <translation>all routers</translation>
    </message>
    <message>
        <source>Netz</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>alle Netze</source>
        <translation>all networks</translation>
    </message>
    <message>
        <source>mindestens Messungen</source>
        <translation>at least readings</translation>
    </message>
    <message>
        <source>Signal (Median je Zelle)</source>
        <translation>Signal (median per cell)</translation>
    </message>
    <message>
        <source>Balken %1: %2 bis %3 dBm</source>
        <translation>Bar %1: %2 to %3 dBm</translation>
    </message>
    <message>
        <source>befahren, kein Signal</source>
        <translation>driven, no signal</translation>
    </message>
    <message>
        <source>nicht befahren: leer</source>
        <translation>not driven: empty</translation>
    </message>
    <message>
        <source>Median</source>
        <translation>Median</translation>
    </message>
    <message>
        <source>Min–Max</source>
        <translation>Min–max</translation>
    </message>
    <message>
        <source>Quartile</source>
        <translation>Quartiles</translation>
    </message>
    <message>
        <source>Messungen</source>
        <translation>Readings</translation>
    </message>
    <message>
        <source>ohne Signal</source>
        <translation>without signal</translation>
    </message>
    <message>
        <source>Netze</source>
        <translation>Networks</translation>
    </message>
    <message>
        <source>zuerst</source>
        <translation>first</translation>
    </message>
    <message>
        <source>zuletzt</source>
        <translation>last</translation>
    </message>
    <message>
        <source>aktuelle Position</source>
        <translation>current position</translation>
    </message>
    <message>
        <source>zusammengefasst auf Zoomstufe %1</source>
        <translation>summed up to zoom level %1</translation>
    </message>
    <message>
        <source>keine Zellen im gewählten Bereich</source>
        <translation>no cells in the chosen range</translation>
    </message>
    <message>
        <source>Daten nicht lesbar: %1</source>
        <translation>Data not readable: %1</translation>
    </message>
    <message>
        <source>Zeiger auf eine Zelle: ihre Werte</source>
        <translation>Pointer on a cell: its figures</translation>
    </message>
    <message>
        <source>© &lt;a href=&quot;https://www.openstreetmap.org/copyright&quot;&gt;OpenStreetMap&lt;/a&gt;-Mitwirkende</source>
        <translation>© &lt;a href=&quot;https://www.openstreetmap.org/copyright&quot;&gt;OpenStreetMap&lt;/a&gt; contributors</translation>
    </message>
    <message>
        <source>de</source>
        <comment>language code of the page</comment>
        <translation>en</translation>
    </message>
</context>
<context>
    <name>MapServer</name>
    <message>
        <source>Kartenserver kann nicht starten: kein freier Port auf 127.0.0.1</source>
        <translation>Map server cannot start: no free port on 127.0.0.1</translation>
    </message>
    <message>
        <source>noch kein Verlauf: %1</source>
        <translation>no history yet: %1</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>WelcomeDialog</name>
    <message>
        <source>Willkommen bei Vardel</source>
        <translation>Welcome to Vardel</translation>
    </message>
    <message>
        <source>Vardel zeigt, wie Ihr Tessaro-Router empfängt: Signal, Modem, Datenmenge und Position.

Dafür braucht Vardel die Adresse des Routers und den Weg, auf dem er seine Daten sendet: per UDP an diesen Rechner, über eine TCP-Verbindung zum Router oder über eine serielle Schnittstelle. Beides tragen Sie im nächsten Schritt ein; mit OK wird es gespeichert in
%1
und der Kanal geöffnet.</source>
        <translation>Vardel shows how your Tessaro router receives: signal, modem, data volume and position.

For this Vardel needs the router&apos;s address and the way it sends its data: by UDP to this computer, over a TCP connection to the router or over a serial port. You enter both in the next step; OK saves them in
%1
and opens the channel.</translation>
    </message>
    <message>
        <source>Anzeigen</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>autostart</name>
    <message>
        <source>Der Ordner %1 kann nicht angelegt werden</source>
        <translation>The folder %1 cannot be created</translation>
    </message>
</context>
<context>
    <name>cmdline</name>
    <message>
        <source>Aufruf: vardel [OPTION WERT]...
Zeigt die Empfangsdaten eines Tessaro-Routers im Infobereich an.
Die Optionen gelten nur für diesen Start und gehen den Einstellungen in
config.txt vor; ungültige Werte und unbekannte Argumente werden übergangen.

  -di KANAL       Eingangskanal: udp, tcp oder serial
  -uip ADRESSE    lokale Adresse des UDP-Empfangs (IPv4 oder IPv6)
  -uport PORT     lokaler UDP-Port
  -devip ADRESSE  Adresse des Routers: Ziel der SNMP-Abfrage und der
                  TCP-Verbindung, Absender der UDP-Daten
  -tport PORT     TCP-Port des Routers
  -sport GERÄT    serielle Schnittstelle, z. B. /dev/ttyUSB0
  -baud RATE      Baudrate der seriellen Schnittstelle
  -snmp PROGRAMM  Programm für die SNMP-Abfrage
  --lang SPRACHE  Sprache der Oberfläche für diesen Start: de oder en
  --help          diese Hilfe anzeigen und beenden
  --version       Name und Version anzeigen und beenden

Konfigurationsdatei: config.txt im Arbeitsverzeichnis, sonst
$XDG_CONFIG_HOME/vardel/config.txt (~/.config/vardel/config.txt).
</source>
        <translation>Usage: vardel [OPTION VALUE]...
Shows the reports of a Tessaro router in the notification area.
The options hold for this start only and take precedence over the settings in
config.txt; invalid values and unknown arguments are skipped.

  -di CHANNEL     input channel: udp, tcp or serial
  -uip ADDRESS    local address of the UDP reception (IPv4 or IPv6)
  -uport PORT     local UDP port
  -devip ADDRESS  address of the router: target of SNMP polling and of the
                  TCP connection, sender of the UDP data
  -tport PORT     TCP port of the router
  -sport DEVICE   serial port, e.g. /dev/ttyUSB0
  -baud RATE      baud rate of the serial port
  -snmp PROGRAM   program for SNMP polling
  --lang LANGUAGE language of the interface for this start: de or en
  --help          show this help and end
  --version       show name and version and end

Configuration file: config.txt in the working directory, otherwise
$XDG_CONFIG_HOME/vardel/config.txt (~/.config/vardel/config.txt).
</translation>
    </message>
</context>
<context>
    <name>history</name>
    <message>
        <source>Ungültige Datenbankadresse (erwartet: postgresql://Benutzer@Rechner:Port/Datenbank)</source>
        <translation>Invalid database address (expected: postgresql://user@host:port/database)</translation>
    </message>
    <message>
        <source>Datenbanktreiber fehlt</source>
        <translation>Database driver missing</translation>
    </message>
    <message>
        <source>Datenbank %1 nicht erreichbar: %2</source>
        <translation>Database %1 not reachable: %2</translation>
    </message>
    <message>
        <source>Keine Verlaufsdatenbank gefunden: %1</source>
        <translation>No history database found: %1</translation>
    </message>
    <message>
        <source>Verlaufsdatenbank %1 nicht lesbar: %2</source>
        <translation>History database %1 not readable: %2</translation>
    </message>
    <message>
        <source>Abfrage nicht möglich: </source>
        <translation>Query not possible: </translation>
    </message>
    <message>
        <source>Abfrage fehlgeschlagen: </source>
        <translation>Query failed: </translation>
    </message>
    <message>
        <source>Export abgebrochen</source>
        <translation>Export broken off</translation>
    </message>
    <message>
        <source>Lesen fehlgeschlagen: </source>
        <translation>Reading failed: </translation>
    </message>
    <message>
        <source>Schreiben fehlgeschlagen: </source>
        <translation>Writing failed: </translation>
    </message>
    <message>
        <source>Der Verlauf stammt von einer neueren Version von Vardel (Schema %1, diese kennt bis %2)</source>
        <translation>The history comes from a newer version of Vardel (schema %1, this one knows up to %2)</translation>
    </message>
    <message>
        <source>Umstellung auf Schema %1 fehlgeschlagen, die Datenbank bleibt unverändert: %2</source>
        <translation>Migration to schema %1 failed, the database stays unchanged: %2</translation>
    </message>
    <message>
        <source>Datei %1 kann nicht geschrieben werden: %2</source>
        <translation>File %1 cannot be written: %2</translation>
    </message>
</context>
<context>
    <name>history::Store</name>
    <message>
        <source>Verlauf: Datenbank %1 wieder erreichbar</source>
        <translation>History: database %1 reachable again</translation>
    </message>
    <message>
        <source>Verlauf: Zwischenspeicher %1 nicht nutzbar: %2</source>
        <translation>History: spool %1 not usable: %2</translation>
    </message>
    <message>
        <source>Verlauf: Datenbank %1 nicht erreichbar: %2</source>
        <translation>History: database %1 not reachable: %2</translation>
    </message>
    <message>
        <source>Verlauf: Datei %1 ist beschädigt oder gesperrt (%2); sie heißt jetzt %3, ein neuer Verlauf beginnt</source>
        <translation>History: file %1 is damaged or locked (%2); it is now called %3, a new history begins</translation>
    </message>
    <message>
        <source>Verlauf: Datei %1 ist beschädigt oder gesperrt (%2) und lässt sich nicht umbenennen</source>
        <translation>History: file %1 is damaged or locked (%2) and cannot be renamed</translation>
    </message>
    <message>
        <source>Verlauf: Zwischenspeicher %1: %2</source>
        <translation>History: spool %1: %2</translation>
    </message>
    <message>
        <source>Verlauf: Zwischenspeicher an %1 übertragen</source>
        <translation>History: spool sent to %1</translation>
    </message>
    <message>
        <source>Verlauf: Minutenwerte: %1</source>
        <translation>History: minute values: %1</translation>
    </message>
    <message>
        <source>Verlauf: Löschen alter Zeilen: %1</source>
        <translation>History: deleting old rows: %1</translation>
    </message>
    <message>
        <source>Verlauf: Monatswerte der Abdeckung: %1</source>
        <translation>History: monthly coverage values: %1</translation>
    </message>
    <message>
        <source>Verlauf: Stundenwerte: %1</source>
        <translation>History: hourly values: %1</translation>
    </message>
    <message>
        <source>Verlauf: Datei %1 ist von einem anderen Programm gesperrt (%2); die Messungen warten im Speicher</source>
        <translation>History: file %1 is locked by another program (%2); the readings wait in memory</translation>
    </message>
    <message>
        <source>keine Antwort innerhalb der Frist (%1)</source>
        <translation>no answer within the deadline (%1)</translation>
    </message>
    <message>
        <source>keine Antwort innerhalb der Frist</source>
        <translation>no answer within the deadline</translation>
    </message>
    <message>
        <source>Verlauf: Tagespartitionen nicht angelegt oder entfernt: %1</source>
        <translation>History: day partitions not created or dropped: %1</translation>
    </message>
    <message>
        <source>Verlauf: Datei %1 wurde gelöscht oder ersetzt; ein neuer Verlauf beginnt</source>
        <translation>History: file %1 was deleted or replaced; a new history begins</translation>
    </message>
    <message>
        <source>%1 ist ein symbolischer Verweis; der Verlauf schreibt nicht hindurch</source>
        <translation>%1 is a symbolic link; the history does not write through it</translation>
    </message>
    <message>
        <source>Verlauf: Datenbank %1 von Schema %2 auf %3 umgestellt</source>
        <translation>History: database %1 migrated from schema %2 to %3</translation>
    </message>
    <message>
        <source>Verlauf: Datenbank %1: %2. Sie wird nur gelesen, neue Messungen werden nicht gespeichert</source>
        <translation>History: database %1: %2. It is only read, new readings are not stored</translation>
    </message>
</context>
<context>
    <name>logwriter</name>
    <message>
        <source>keine Datensatzende-Markierung in den ersten %1 Bytes, die Datei wird nicht gekürzt</source>
        <translation>no record end marker in the first %1 bytes, the file is not cut</translation>
    </message>
    <message>
        <source>, Datei nicht auf %1 Bytes zurückgesetzt: %2</source>
        <translation>, file not set back to %1 bytes: %2</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Vardel läuft bereits (Prozess %1), antwortet aber nicht; dieses Vardel startet trotzdem.
</source>
        <translation>Vardel is already running (process %1) but does not answer; this Vardel starts anyway.
</translation>
    </message>
    <message>
        <source>Der Sperr-Socket %1 gehört einem anderen Benutzer (Prozess %2); er wird nicht benutzt.
</source>
        <translation>The lock socket %1 belongs to another user (process %2); it is not used.
</translation>
    </message>
</context>
<context>
    <name>mqtt</name>
    <message>
        <source>mqtt: Adresse muss mit mqtt:// oder mqtts:// beginnen</source>
        <translation>mqtt: the address must begin with mqtt:// or mqtts://</translation>
    </message>
    <message>
        <source>mqtt: &quot;%1&quot; ist als Anfang der Themen nicht erlaubt</source>
        <translation>mqtt: &quot;%1&quot; is not allowed as the start of the topics</translation>
    </message>
    <message>
        <source>mqtt: das Passwort gehört nicht in die Adresse, sondern in die Datei mqtt_password_file</source>
        <translation>mqtt: the password does not belong in the address but in the file mqtt_password_file</translation>
    </message>
    <message>
        <source>mqtt: &quot;%1&quot; ist keine Adresse</source>
        <translation>mqtt: &quot;%1&quot; is not an address</translation>
    </message>
    <message>
        <source>mqtt: &quot;%1&quot; ist kein Port</source>
        <translation>mqtt: &quot;%1&quot; is not a port</translation>
    </message>
    <message>
        <source>mqtt_password_file %1: %2</source>
        <translation>mqtt_password_file %1: %2</translation>
    </message>
    <message>
        <source>nicht lesbar</source>
        <translation>not readable</translation>
    </message>
    <message>
        <source>keine Datei</source>
        <translation>not a file</translation>
    </message>
    <message>
        <source>auch für andere lesbar (chmod 600)</source>
        <translation>readable by others too (chmod 600)</translation>
    </message>
    <message>
        <source>MQTT: nicht möglich (kein Speicher)</source>
        <translation>MQTT: not possible (out of memory)</translation>
    </message>
    <message>
        <source>Broker antwortet nicht</source>
        <translation>broker does not answer</translation>
    </message>
    <message>
        <source>MQTT: Broker nicht erreichbar, ältere Meldungen verworfen</source>
        <translation>MQTT: broker not reachable, older messages dropped</translation>
    </message>
    <message>
        <source>MQTT: verbunden mit %1:%2</source>
        <translation>MQTT: connected to %1:%2</translation>
    </message>
    <message>
        <source>MQTT: %1:%2 nicht erreichbar (%3), neuer Versuch in %4 s</source>
        <translation>MQTT: %1:%2 not reachable (%3), next attempt in %4 s</translation>
    </message>
    <message>
        <source>MQTT: Verbindung verloren: %1</source>
        <translation>MQTT: connection lost: %1</translation>
    </message>
</context>
<context>
    <name>quota</name>
    <message>
        <source>Daten: %1 von %2 %3</source>
        <translation>Data: %1 of %2 %3</translation>
    </message>
    <message>
        <source>%1: %2 ist keine Zahl von %3 bis %4</source>
        <translation>%1: %2 is not a number from %3 to %4</translation>
    </message>
</context>
<context>
    <name>relay</name>
    <message>
        <source>Weitergabe: TCP %1:%2 nicht möglich: %3</source>
        <translation>Relay: TCP %1:%2 not possible: %3</translation>
    </message>
    <message>
        <source>Weitergabe: %1 nicht gefunden: %2</source>
        <translation>Relay: %1 not found: %2</translation>
    </message>
    <message>
        <source>Weitergabe: %1 liest nicht und wird getrennt</source>
        <translation>Relay: %1 does not read and is disconnected</translation>
    </message>
    <message>
        <source>Weitergabe: Verbindung von %1 abgelehnt (höchstens %2)</source>
        <translation>Relay: connection from %1 refused (at most %2)</translation>
    </message>
    <message>
        <source>Weitergabe: %1 hat die Verbindung beendet</source>
        <translation>Relay: %1 closed the connection</translation>
    </message>
    <message>
        <source>Weitergabe: Verbindung von %1</source>
        <translation>Relay: connection from %1</translation>
    </message>
    <message>
        <source>relay_tcp: &quot;%1&quot; ist keine Angabe [Adresse:]Port</source>
        <translation>relay_tcp: &quot;%1&quot; is not [address:]port</translation>
    </message>
    <message>
        <source>relay_tcp: &quot;%1&quot; ist keine IP-Adresse</source>
        <translation>relay_tcp: &quot;%1&quot; is not an IP address</translation>
    </message>
    <message>
        <source>relay_udp: &quot;%1&quot; ist keine Angabe Adresse:Port</source>
        <translation>relay_udp: &quot;%1&quot; is not address:port</translation>
    </message>
</context>
<context>
    <name>safefile</name>
    <message>
        <source>ist ein Verzeichnis, keine gewöhnliche Datei</source>
        <translation>is a directory, not a regular file</translation>
    </message>
    <message>
        <source>ist eine FIFO, keine gewöhnliche Datei</source>
        <translation>is a FIFO, not a regular file</translation>
    </message>
    <message>
        <source>ist ein Gerät, keine gewöhnliche Datei</source>
        <translation>is a device, not a regular file</translation>
    </message>
    <message>
        <source>ist ein symbolischer Link, keine gewöhnliche Datei</source>
        <translation>is a symbolic link, not a regular file</translation>
    </message>
    <message>
        <source>ist ein Socket, keine gewöhnliche Datei</source>
        <translation>is a socket, not a regular file</translation>
    </message>
    <message>
        <source>ist keine gewöhnliche Datei</source>
        <translation>is not a regular file</translation>
    </message>
    <message>
        <source>ist zu groß (%1 Bytes, höchstens %2)</source>
        <translation>is too large (%1 bytes, at most %2)</translation>
    </message>
</context>
<context>
    <name>snmpcommunity</name>
    <message>
        <source> ist kein privates Verzeichnis</source>
        <translation> is not a private directory</translation>
    </message>
</context>
<context>
    <name>vardel</name>
    <message>
        <source>Beschreibung_Vardel.html</source>
        <extracomment>File name of the help page in the language of the interface</extracomment>
        <translation>Description_Vardel.html</translation>
    </message>
    <message>
        <source>Hilfe Vardel</source>
        <translation>Vardel Help</translation>
    </message>
    <message>
        <source>Über Vardel</source>
        <translation>About Vardel</translation>
    </message>
    <message>
        <source>Tessaro Vardel
Version 1.0.3</source>
        <translation>Tessaro Vardel
Version 1.0.3</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Die Sprache wechselt beim nächsten Start.</source>
        <translation>The language changes at the next start.</translation>
    </message>
    <message>
        <source>Gilt ab dem nächsten Start</source>
        <translation>Takes effect at the next start</translation>
    </message>
    <message>
        <source>Schnelle Datenabfrage</source>
        <translation>Fast polling</translation>
    </message>
    <message>
        <source>Datenabfrage beenden</source>
        <translation>Stop polling</translation>
    </message>
    <message>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Tessaro Vardel</source>
        <translation>Tessaro Vardel</translation>
    </message>
    <message>
        <source>Benachrichtigungen</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Entwarnung: </source>
        <translation>All clear: </translation>
    </message>
    <message>
        <source>Warnung: </source>
        <translation>Warning: </translation>
    </message>
    <message>
        <source>Fehler bei der Konfigurationsdatei
Standartkonfiguration wird verwendet</source>
        <translation>Error in the configuration file
Using the default configuration</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Die Konfigurationsdatei konnte nicht geöffnet werden
Es wird die Standartkonfiguration verwendet</source>
        <translation>The configuration file could not be opened
The default configuration is used</translation>
    </message>
    <message>
        <source>Falsche Konfigurationsdatei
Standartkonfiguration wird verwendet</source>
        <translation>Wrong configuration file
Using the default configuration</translation>
    </message>
    <message>
        <source>Falsche Konfigurationsdatei
Es wird die Standartkonfiguration verwendet</source>
        <translation>Wrong configuration file
The default configuration is used</translation>
    </message>
    <message>
        <source>Vardel</source>
        <translation>Vardel</translation>
    </message>
    <message>
        <source>Programm wird weiterhin ausgeführt</source>
        <translation>The program keeps running</translation>
    </message>
    <message>
        <source>Demo – </source>
        <translation>Demo – </translation>
    </message>
    <message>
        <source>Seriell %1 %2</source>
        <translation>Serial %1 %2</translation>
    </message>
    <message>
        <source>Kein Eingangskanal gewählt</source>
        <translation>No input channel chosen</translation>
    </message>
    <message>
        <source>Ohne Konfigurationsdatei kann der voreingestellte Kanal %1 nicht geöffnet werden (%2).
Bitte wählen Sie den Eingangskanal unter Einstellungen &gt; Verbindungsoptionen.</source>
        <translation>Without a configuration file the preset channel %1 cannot be opened (%2).
Please choose the input channel under Settings &gt; Connection options.</translation>
    </message>
    <message>
        <source> – nicht geöffnet, bitte unter Einstellungen &gt; Verbindungsoptionen wählen</source>
        <translation> – not open, please choose under Settings &gt; Connection options</translation>
    </message>
    <message>
        <source>Daten Eingang über UDP</source>
        <translation>Data input over UDP</translation>
    </message>
    <message>
        <source>UDP Port konnte nicht geöffnet werden: </source>
        <translation>UDP port could not be opened: </translation>
    </message>
    <message>
        <source>Port kann nicht geöffnet werden (%1)</source>
        <translation>Port cannot be opened (%1)</translation>
    </message>
    <message>
        <source> – wartet auf Daten</source>
        <translation> – waiting for data</translation>
    </message>
    <message>
        <source>Daten Eingang über TCP
Verbindungsaufbau...</source>
        <translation>Data input over TCP
Connecting...</translation>
    </message>
    <message>
        <source> – Verbindungsaufbau …</source>
        <translation> – connecting …</translation>
    </message>
    <message>
        <source>TCP Verbindung aufgebaut</source>
        <translation>TCP connection established</translation>
    </message>
    <message>
        <source> – verbunden</source>
        <translation> – connected</translation>
    </message>
    <message>
        <source>TCP-Verbindung beendet</source>
        <translation>TCP connection closed</translation>
    </message>
    <message>
        <source>Verbindung beendet, neuer Versuch in %1 s</source>
        <translation>Connection closed, next attempt in %1 s</translation>
    </message>
    <message>
        <source>TCP Verbindung: </source>
        <translation>TCP connection: </translation>
    </message>
    <message>
        <source>Verbindung verloren (%1), neuer Versuch in %2 s</source>
        <translation>Connection lost (%1), next attempt in %2 s</translation>
    </message>
    <message>
        <source>keine Verbindung (%1), neuer Versuch in %2 s</source>
        <translation>no connection (%1), next attempt in %2 s</translation>
    </message>
    <message>
        <source>Daten Eingang über die serielle Schnittstelle</source>
        <translation>Data input over the serial port</translation>
    </message>
    <message>
        <source> – geöffnet, wartet auf Daten</source>
        <translation> – open, waiting for data</translation>
    </message>
    <message>
        <source>Baudrate unbekannt</source>
        <translation>Unknown baud rate</translation>
    </message>
    <message>
        <source>kann nicht geöffnet werden (%1)</source>
        <translation>cannot be opened (%1)</translation>
    </message>
    <message>
        <source>Serielle Schnittstelle konnte nicht geöffnet werden</source>
        <translation>Serial port could not be opened</translation>
    </message>
    <message>
        <source>Serielle Schnittstelle konnte nicht geöffnet werden
 Bitte überprüfen Sie Ihre Einstellungen</source>
        <translation>Serial port could not be opened
 Please check your settings</translation>
    </message>
    <message>
        <source>Serielle Schnittstelle nicht mehr verfügbar: </source>
        <translation>Serial port no longer available: </translation>
    </message>
    <message>
        <source>getrennt (%1)</source>
        <translation>disconnected (%1)</translation>
    </message>
    <message>
        <source>UDP Daten von fremdem Absender verworfen: </source>
        <translation>UDP data from an unknown sender dropped: </translation>
    </message>
    <message>
        <source>Verbindung abgelehnt</source>
        <translation>Connection refused</translation>
    </message>
    <message>
        <source>Verbindung von der Gegenstelle geschlossen</source>
        <translation>Connection closed by the peer</translation>
    </message>
    <message>
        <source>Rechner nicht gefunden</source>
        <translation>Host not found</translation>
    </message>
    <message>
        <source>Zugriff verweigert</source>
        <translation>Access denied</translation>
    </message>
    <message>
        <source>Zu wenige Systemressourcen</source>
        <translation>Too few system resources</translation>
    </message>
    <message>
        <source>Zeitüberschreitung</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>Datagramm zu groß</source>
        <translation>Datagram too large</translation>
    </message>
    <message>
        <source>Netzwerkfehler</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>Adresse wird bereits verwendet</source>
        <translation>Address already in use</translation>
    </message>
    <message>
        <source>Adresse gehört nicht zu diesem Rechner</source>
        <translation>Address does not belong to this computer</translation>
    </message>
    <message>
        <source>Vorgang wird nicht unterstützt</source>
        <translation>Operation not supported</translation>
    </message>
    <message>
        <source>Vorübergehender Fehler</source>
        <translation>Temporary error</translation>
    </message>
    <message>
        <source>Vorgang im aktuellen Zustand nicht möglich</source>
        <translation>Operation not possible in the current state</translation>
    </message>
    <message>
        <source>Unbekannter Netzwerkfehler</source>
        <translation>Unknown network error</translation>
    </message>
    <message>
        <source>Kein Fehler</source>
        <translation>No error</translation>
    </message>
    <message>
        <source>Gerät nicht gefunden</source>
        <translation>Device not found</translation>
    </message>
    <message>
        <source>Zugriff verweigert oder Gerät belegt</source>
        <translation>Access denied or device busy</translation>
    </message>
    <message>
        <source>Gerät ist bereits geöffnet</source>
        <translation>Device is already open</translation>
    </message>
    <message>
        <source>Gerät ist nicht geöffnet</source>
        <translation>Device is not open</translation>
    </message>
    <message>
        <source>Schreibfehler</source>
        <translation>Write error</translation>
    </message>
    <message>
        <source>Lesefehler</source>
        <translation>Read error</translation>
    </message>
    <message>
        <source>Gerät nicht mehr verfügbar</source>
        <translation>Device no longer available</translation>
    </message>
    <message>
        <source>Unbekannter Fehler der seriellen Schnittstelle</source>
        <translation>Unknown serial port error</translation>
    </message>
    <message>
        <source>Falsche Checksumme im String:</source>
        <translation>Wrong checksum in string:</translation>
    </message>
    <message>
        <source>Eingangsdaten ohne Zeilenende verworfen: </source>
        <translation>Input data without line end dropped: </translation>
    </message>
    <message>
        <source> Zeichen</source>
        <translation> characters</translation>
    </message>
    <message>
        <source>%1 antwortet nicht innerhalb von %2 ms</source>
        <translation>%1 does not answer within %2 ms</translation>
    </message>
    <message>
        <source>Fehler: Abfrageprogramm %1 kann nicht gestartet werden</source>
        <translation>Error: polling program %1 cannot be started</translation>
    </message>
    <message>
        <source>Abfrage: %1 kann nicht gestartet werden</source>
        <translation>Polling: %1 cannot be started</translation>
    </message>
    <message>
        <source>Abfrage: RX level wieder erhalten</source>
        <translation>Polling: RX level received again</translation>
    </message>
    <message>
        <source>%1 beendet mit Code %2</source>
        <translation>%1 ended with code %2</translation>
    </message>
    <message>
        <source>keine Angabe „RX level“ in der Antwort von %1</source>
        <translation>no “RX level” in the answer of %1</translation>
    </message>
    <message>
        <source>Abfrage: </source>
        <translation>Polling: </translation>
    </message>
    <message>
        <source>Fehler bei der Abfrage: </source>
        <translation>Polling error: </translation>
    </message>
    <message>
        <source>Dead Reckoning Vardel</source>
        <translation>Vardel Dead Reckoning</translation>
    </message>
    <message>
        <source>Schliessen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Status ok</source>
        <translation>Status ok</translation>
    </message>
    <message>
        <source>Sensor Störung:</source>
        <translation>Sensor failure:</translation>
    </message>
    <message>
        <source>Kalibrierung zurücksetzen</source>
        <translation>Reset calibration</translation>
    </message>
    <message>
        <source>Die Kalibrierung des Dead Reckoning wird im Router gelöscht und kann nicht wiederhergestellt werden.
Kalibrierung jetzt zurücksetzen?</source>
        <translation>The dead reckoning calibration is deleted in the router and cannot be restored.
Reset the calibration now?</translation>
    </message>
    <message>
        <source>Kalibrierung zurückgesetzt: Nachricht an %1 gesendet</source>
        <translation>Calibration reset: message sent to %1</translation>
    </message>
    <message>
        <source>Position anzeigen</source>
        <translation>Show position</translation>
    </message>
    <message>
        <source>keine Daten</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>Aktuelle Position ist nicht verfügbar</source>
        <translation>Current position is not available</translation>
    </message>
    <message>
        <source> Sekunden</source>
        <translation> seconds</translation>
    </message>
    <message>
        <source>Unbekannt</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>-/- Bytes</source>
        <translation>-/- bytes</translation>
    </message>
    <message>
        <source> Sekunde</source>
        <translation> second</translation>
    </message>
    <message>
        <source>- / - Bytes</source>
        <translation>- / - bytes</translation>
    </message>
    <message>
        <source> – keine aktuellen Daten seit %1 s</source>
        <translation> – no current data for %1 s</translation>
    </message>
    <message>
        <source> – empfängt</source>
        <translation> – receiving</translation>
    </message>
    <message>
        <source>Eingangskanal und sein Zustand</source>
        <translation>Input channel and its state</translation>
    </message>
    <message>
        <source>Signalstärke:</source>
        <translation>Signal strength:</translation>
    </message>
    <message>
        <source>%1 Balken = über %2 bis %3 dBm</source>
        <translation>%1 bars = above %2 up to %3 dBm</translation>
    </message>
    <message>
        <source>Aktuelle Position auf einer Karte im Webbrowser anzeigen</source>
        <translation>Show the current position on a map in the web browser</translation>
    </message>
    <message>
        <source>Debugfenster Vardel</source>
        <translation>Vardel Debug Window</translation>
    </message>
    <message>
        <source>Inhalt speichern</source>
        <translation>Save content</translation>
    </message>
    <message>
        <source>Inhalt wurde gelöscht</source>
        <translation>Content was cleared</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>Text (*.txt)</translation>
    </message>
    <message>
        <source>Debug Fenster</source>
        <translation>Debug window</translation>
    </message>
    <message>
        <source>Keine Datei erstellt</source>
        <translation>No file created</translation>
    </message>
    <message>
        <source>Inhalt wurde nicht gespeichert</source>
        <translation>Content was not saved</translation>
    </message>
    <message>
        <source>Demo Modus kann nicht ausgeführt werden
während Daten aufgezeichnet werden</source>
        <translation>Demo mode cannot run
while data are being recorded</translation>
    </message>
    <message>
        <source>Demo Modus: Daten kommen aus der Log Datei</source>
        <translation>Demo mode: data come from the log file</translation>
    </message>
    <message>
        <source>* Demo Modus *</source>
        <translation>* Demo mode *</translation>
    </message>
    <message>
        <source>Log-Datei konnte nicht geöffnet werden 
 Demo wird nicht ausgeführt</source>
        <translation>Log file could not be opened 
 Demo does not run</translation>
    </message>
    <message>
        <source>Fehler: Demo Modus kann nicht ausgeführt werden</source>
        <translation>Error: demo mode cannot run</translation>
    </message>
    <message>
        <source>Leere Log-Datei</source>
        <translation>Empty log file</translation>
    </message>
    <message>
        <source>Demo Modus 
Daten können nicht gespeichert werden</source>
        <translation>Demo mode 
Data cannot be recorded</translation>
    </message>
    <message>
        <source>Log-Datei kann nicht geschrieben werden</source>
        <translation>Log file cannot be written</translation>
    </message>
    <message>
        <source>Die Aufzeichnung wurde ausgeschaltet</source>
        <translation>Recording was switched off</translation>
    </message>
    <message>
        <source>Fehler: Log-Datei kann nicht geschrieben werden</source>
        <translation>Error: log file cannot be written</translation>
    </message>
    <message>
        <source> Bytes</source>
        <translation> bytes</translation>
    </message>
    <message>
        <source>O</source>
        <extracomment>Compass letter for east</extracomment>
        <translation>E</translation>
    </message>
    <message>
        <source>Mit der Anmeldung starten</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>Der Autostart-Eintrag kann nicht angelegt werden</source>
        <translation>The autostart entry cannot be created</translation>
    </message>
    <message>
        <source>Der Autostart-Eintrag kann nicht entfernt werden</source>
        <translation>The autostart entry cannot be removed</translation>
    </message>
    <message>
        <source>Fehler: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>Konfigurationsdatei:</source>
        <translation>Configuration file:</translation>
    </message>
    <message>
        <source>1 Messung</source>
        <translation>1 reading</translation>
    </message>
    <message>
        <source>%1 Messungen</source>
        <translation>%1 readings</translation>
    </message>
    <message>
        <source>Verlauf exportieren...</source>
        <translation>Export history...</translation>
    </message>
    <message>
        <source>Verlauf exportieren</source>
        <translation>Export history</translation>
    </message>
    <message>
        <source>Der Verlauf ist ausgeschaltet (history = no in config.txt): es gibt keine Messungen zum Exportieren.</source>
        <translation>The history is switched off (history = no in config.txt): there are no readings to export.</translation>
    </message>
    <message>
        <source>Es gibt noch keinen Verlauf zum Exportieren:
%1 fehlt.</source>
        <translation>There is no history to export yet:
%1 is missing.</translation>
    </message>
    <message>
        <source>Verlauf wird exportiert...</source>
        <translation>Exporting history...</translation>
    </message>
    <message>
        <source>Verlauf exportieren: </source>
        <translation>Export history: </translation>
    </message>
    <message>
        <source>Der Verlauf konnte nicht exportiert werden:
%1</source>
        <translation>The history could not be exported:
%1</translation>
    </message>
    <message>
        <source>Im gewählten Zeitraum gibt es keine Messungen (mit Position, außer bei CSV).
Es wurde keine Datei geschrieben.</source>
        <translation>There are no readings in the chosen period (with a position, except for CSV).
No file was written.</translation>
    </message>
    <message>
        <source>Verlauf exportiert: %1</source>
        <translation>History exported: %1</translation>
    </message>
    <message>
        <source>%1 exportiert nach
%2</source>
        <translation>%1 exported to
%2</translation>
    </message>
    <message>
        <source>Fehler: Hilfeseite </source>
        <translation>Error: help page </translation>
    </message>
    <message>
        <source>Die Hilfeseite kann nicht angezeigt werden
%1
%2</source>
        <translation>The help page cannot be shown
%1
%2</translation>
    </message>
    <message>
        <source>Fehler: Ansichtseinstellungen nicht gelesen: </source>
        <translation>Error: view settings not read: </translation>
    </message>
    <message>
        <source>Adresse des Routers %1 nicht gefunden: %2</source>
        <translation>Address of the router %1 not found: %2</translation>
    </message>
    <message>
        <source>Zu lange Eingangszeile verworfen: </source>
        <translation>Input line too long, dropped: </translation>
    </message>
    <message>
        <source> Zeichen)</source>
        <translation> characters)</translation>
    </message>
    <message>
        <source>Community nicht übergeben: </source>
        <translation>Community not passed on: </translation>
    </message>
    <message>
        <source>%1 gibt mehr als %2 Bytes aus</source>
        <translation>%1 prints more than %2 bytes</translation>
    </message>
    <message>
        <source>Demo Modus: Datensatz mit %1 Bytes übersprungen (mehr als %2)</source>
        <translation>Demo mode: record of %1 bytes skipped (more than %2)</translation>
    </message>
    <message>
        <source>Verlauf: </source>
        <translation>History: </translation>
    </message>
    <message>
        <source>Verlauf: Datenbank nicht erreichbar, %1 Messungen warten</source>
        <translation>History: database not reachable, %1 readings waiting</translation>
    </message>
    <message>
        <source>Verlauf...</source>
        <translation>Signal history...</translation>
    </message>
    <message>
        <source>RX-Pegel und Datenrate über Minuten bis Monate</source>
        <translation>RX level and data rate over minutes to months</translation>
    </message>
    <message>
        <source>Aufzeichnung läuft: %1</source>
        <translation>Recording: %1</translation>
    </message>
    <message>
        <source>Demo-Geschwindigkeit</source>
        <translation>Demo speed</translation>
    </message>
    <message>
        <source>Aufzeichnung: Datei hat die Größengrenze erreicht, es bleiben die ersten %1 kB (log_limit_kb = %2)</source>
        <translation>Recording: the file has reached its size limit, the first %1 kB are kept (log_limit_kb = %2)</translation>
    </message>
    <message>
        <source>Erster Start: keine Konfigurationsdatei, Standartkonfiguration wird verwendet</source>
        <translation>First start: no configuration file, the default configuration is used</translation>
    </message>
    <message>
        <source> – Daten von %1 verworfen (Router-Adresse ist %2)</source>
        <translation> – data from %1 discarded (router address is %2)</translation>
    </message>
    <message>
        <source>Konfigurationsdatei angelegt: %1</source>
        <translation>Configuration file created: %1</translation>
    </message>
    <message>
        <source>Karte nicht geöffnet: %1</source>
        <translation>Map not opened: %1</translation>
    </message>
    <message>
        <source>Karte nicht geöffnet (kein Browser?): %1 – Position %2</source>
        <translation>Map not opened (no browser?): %1 – position %2</translation>
    </message>
    <message>
        <source>Die Karte lässt sich nicht öffnen:
%1

Die Koordinaten %2 in die Zwischenablage kopieren?</source>
        <translation>The map cannot be opened:
%1

Copy the coordinates %2 to the clipboard?</translation>
    </message>
    <message>
        <source>Datenrate seit der letzten Meldung; seit dem Start gesendet %1, empfangen %2</source>
        <translation>Data rate since the last report; since the start %1 sent, %2 received</translation>
    </message>
    <message>
        <source>Datenrate seit der letzten Meldung</source>
        <translation>Data rate since the last report</translation>
    </message>
    <message>
        <source>vardel_verlauf</source>
        <extracomment>The default file name of a history export, without the date and suffix.</extracomment>
        <translation>vardel_history</translation>
    </message>
    <message>
        <source>Verlauf: Datenbank antwortet nicht – Daten werden zwischengespeichert</source>
        <translation>History: database does not answer – data is being buffered</translation>
    </message>
    <message>
        <source>Datenvolumen: </source>
        <translation>Data volume: </translation>
    </message>
    <message>
        <source>Datenvolumen: ohne Verlauf (history = no) nicht möglich</source>
        <translation>Data volume: not possible without the history (history = no)</translation>
    </message>
    <message>
        <source>Vardel: Datenvolumen</source>
        <translation>Vardel: data volume</translation>
    </message>
    <message>
        <source>Datenvolumen aufgebraucht (%1)</source>
        <translation>Data volume used up (%1)</translation>
    </message>
    <message>
        <source>Datenvolumen zu %1 % verbraucht (%2)</source>
        <translation>%1 % of the data volume used (%2)</translation>
    </message>
    <message>
        <source>%1 verbraucht, %2 übrig</source>
        <translation>%1 used, %2 left</translation>
    </message>
    <message>
        <source>, bis %1 voraussichtlich %2</source>
        <translation>, projected %2 by %1</translation>
    </message>
    <message>
        <source>Weitergabe: %1 Verbindungen</source>
        <translation>Relay: %1 connections</translation>
    </message>
    <message>
        <source>%1 m</source>
        <extracomment>Altitude in metres</extracomment>
        <translation>%1 m</translation>
    </message>
    <message>
        <source>Abdeckungskarte im Browser: wo das Signal gut oder schlecht war</source>
        <translation>Coverage map in the browser: where the signal was good or bad</translation>
    </message>
    <message>
        <source>Karte</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>Der Verlauf ist ausgeschaltet (history = no in config.txt): die Karte hat keine Messungen.</source>
        <translation>The history is switched off (history = no in config.txt): the map has no readings.</translation>
    </message>
    <message>
        <source>Kein Browser hat die Karte geöffnet (%1).
Sie ist in einem Browser auf diesem Rechner unter dieser Adresse zu sehen:
%2</source>
        <translation>No browser opened the map (%1).
A browser on this computer shows it at this address:
%2</translation>
    </message>
</context>
<context>
    <name>vardel-export</name>
    <message>
        <source>Unbekannte Angabe „%1“</source>
        <translation>Unknown option “%1”</translation>
    </message>
    <message>
        <source>Nach %1 fehlt der Wert</source>
        <translation>The value after %1 is missing</translation>
    </message>
    <message>
        <source>Leerer Routername bei --router</source>
        <translation>Empty router name for --router</translation>
    </message>
    <message>
        <source>Ungültige Zeit bei %1: „%2“ (erwartet ISO 8601, z. B. 2026-12-13T05:00:00Z)</source>
        <translation>Invalid time for %1: “%2” (expected ISO 8601, e.g. 2026-12-13T05:00:00Z)</translation>
    </message>
    <message>
        <source>Leerer Dateiname bei -o</source>
        <translation>Empty file name for -o</translation>
    </message>
    <message>
        <source>--from liegt nach --to</source>
        <translation>--from lies after --to</translation>
    </message>
    <message>
        <source>Leere Datenbankangabe bei --db</source>
        <translation>Empty database for --db</translation>
    </message>
    <message>
        <source>Standardausgabe nicht beschreibbar</source>
        <translation>Standard output not writable</translation>
    </message>
    <message>
        <source>keine Messungen im gewählten Bereich</source>
        <translation>no readings in the chosen range</translation>
    </message>
    <message>
        <source>Warnung: das Passwort in der Adresse sehen alle Benutzer dieses Rechners (ps); besser PGPASSWORD oder ~/.pgpass verwenden</source>
        <translation>Warning: every user of this computer can see the password in the address (ps); better use PGPASSWORD or ~/.pgpass</translation>
    </message>
    <message>
        <source>Aufruf: vardel-export [--db DATEI|URL] [--router NAME] [--from ZEIT] [--to ZEIT]
                      --format csv|gpx|geojson|kml|html [-o DATEI] [--lang de|en]
  --db      SQLite-Datei oder postgresql://Benutzer[:Passwort]@Rechner[:Port]/Datenbank
            (Vorgabe: der Verlauf, den Vardel schreibt; history_db oder
            vardel_history.sqlite neben der config.txt, die Vardel liest)
            Das Passwort besser in PGPASSWORD oder ~/.pgpass als in der
            Adresse: die sehen alle Benutzer des Rechners (ps)
  --router  nur dieser Router (mehrfach möglich; Vorgabe: alle)
  --from    ab dieser Zeit, ISO 8601 (z. B. 2026-12-13T05:00:00Z; ohne Zone Ortszeit)
  --to      bis zu dieser Zeit einschließlich
  --format  csv, gpx, geojson, kml oder html (Abdeckungskarte: eine Seite, die
            ohne Server im Browser öffnet)
  -o        Ausgabedatei (Vorgabe: Standardausgabe); ein Gerät oder FIFO wird
            direkt beschrieben
  --lang    Sprache der Meldungen: de oder en (Vorgabe: die der Umgebung, sonst de)
  --version Name und Version anzeigen
Rückgabewerte: 0 gut, 1 Export abgebrochen, 2 falscher Aufruf,
3 Datenbank nicht erreichbar, 4 Ausgabedatei nicht schreibbar.
</source>
        <translation>Usage: vardel-export [--db FILE|URL] [--router NAME] [--from TIME] [--to TIME]
                     --format csv|gpx|geojson|kml|html [-o FILE] [--lang de|en]
  --db      SQLite file or postgresql://user[:password]@host[:port]/database
            (default: the history that Vardel writes; history_db or
            vardel_history.sqlite beside the config.txt that Vardel reads)
            The password is better kept in PGPASSWORD or ~/.pgpass than in the
            address: every user of the computer can see that (ps)
  --router  only this router (may be repeated; default: all)
  --from    from this time, ISO 8601 (e.g. 2026-12-13T05:00:00Z; without zone local time)
  --to      up to and including this time
  --format  csv, gpx, geojson, kml or html (coverage map: one page that opens
            in the browser without a server)
  -o        output file (default: standard output); a device or FIFO is
            written directly
  --lang    language of the messages: de or en (default: the environment&apos;s, else de)
  --version show name and version
Exit codes: 0 good, 1 export broken off, 2 wrong call,
3 database not reachable, 4 output file not writable.
</translation>
    </message>
    <message>
        <source>Unbekanntes Format „%1“ (erlaubt: csv, gpx, geojson, kml, html)</source>
        <translation>Unknown format “%1” (allowed: csv, gpx, geojson, kml, html)</translation>
    </message>
    <message>
        <source>--format fehlt (csv, gpx, geojson, kml oder html)</source>
        <translation>--format missing (csv, gpx, geojson, kml or html)</translation>
    </message>
</context>
</TS>
