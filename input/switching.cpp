/*
 * Opens the settings dialogs and carries out the input changes they request. A change of channel
 * stores the new settings, closes the open channels, clears the display, connects anew and notes
 * the switch as an event, in that order. prepare_dialog wires both ways of opening the dialog to
 * these same slots.
 */
#include "app/paths.h"
#include "app/settings.h"
#include "app/vardel.h"
#include "dialog/dialog.h"
#include "dialog/welcome.h"

void vardel::open_dialog()
{
    Dialog dialog(this);
    prepare_dialog(dialog);
    dialog.exec();
}

void vardel::open_first_dialog()
{
    // Opened without a loop of its own: start-up goes on while it is open.
    auto *dialog = new Dialog(this);
    // The dialog outlives this function, so it has to delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    prepare_dialog(*dialog);
    dialog->create_on_ok = true;
    connect(dialog, &Dialog::config_created, this, [this](const QString &path) {
        check_config = true;
        show_note(tr("Konfigurationsdatei angelegt: %1").arg(path));
    });
    dialog->open();
}

void vardel::open_welcome()
{
    auto *welcome = new WelcomeDialog(
        config_path(), {actionHistory, actionDetails, actionDaten, actionGPS, actionDR}, this);
    welcome->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes on acceptance and on rejection alike, so the pending flag is cleared either
    // way.
    connect(welcome, &QDialog::finished, this, [this] { welcome_pending = false; });
    connect(welcome, &QDialog::accepted, this, [this] {
        show(); // with the panels just chosen, to see the data come
        open_first_dialog();
    });
    welcome->open();
}

void vardel::prepare_dialog(Dialog &dialog)
{
    // Values are filled in before the signals are connected, so a request emitted while filling
    // would reach no slot. The connections belong to this one dialog; calling this twice for it
    // would run each change twice.
    dialog.set_data_input(data_input, ip, udp_port, device_ip, tcp_port, serial_port, baud_rate,
                          check_config);
    connect(&dialog, &Dialog::request_router_change, this, &vardel::change_router);
    connect(&dialog, &Dialog::request_udp_change, this, &vardel::change_udp);
    connect(&dialog, &Dialog::request_tcp_change, this, &vardel::change_tcp);
    connect(&dialog, &Dialog::request_serial_change, this, &vardel::change_serial);
    connect(&dialog, &Dialog::debug_line, this, &vardel::write_debug_window);
}

void vardel::change_router(QString &router)
{
    device_ip = router;
    // Rows written from now on carry the new router's name.
    store_feed.set_router(router_name_in_force());
    udp_rejected_senders.clear();
}

void vardel::change_udp(QString &input, QString &host, int port_u)
{
    data_input = input;
    ip = host;
    udp_port = port_u;
    close_channels();
    clear_display();
    udp_connect();
    note_event(history::event_channel_switched, channel_title());
}

// The TCP host is also the router's address, so it goes through change_router, which updates the
// store's router name too. change_udp sets only ip and leaves device_ip alone.
void vardel::change_tcp(QString &input, QString &host_tcp, int port_t)
{
    data_input = input;
    change_router(host_tcp);
    tcp_port = port_t;
    close_channels();
    clear_display();
    tcp_connect();
    note_event(history::event_channel_switched, channel_title());
}

void vardel::change_serial(QString &input, QString &port_s, QString &baudrate)
{
    data_input = input;
    serial_port = port_s;
    baud_rate = baudrate;
    close_channels();
    clear_display();
    open();
    note_event(history::event_channel_switched, channel_title());
}
