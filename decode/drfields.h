// Rules of the dead-reckoning report lines without any widget: what one
// "EKF" line says about the report list, the calibration and the sensors.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The report list shows its heading and at most this many lines.
inline constexpr int dr_max_lines = 12;

struct DrReport
{
    // The line up to its first "*".
    QString line;
    // A sensor data line without "Used": the list starts afresh and the line
    // itself is not listed.
    bool block_start = false;
    // The heading of the list that a block start begins: the line itself
    // when it begins with "Sensor Data:" (so "Sensor Data: 3 sources" keeps
    // its count), else "Sensor Data:".
    QString heading;
    // Last word of the line for the odometer tick scale factor, the gyro
    // scale factor and the gyro bias, when the line names them (a line may
    // name several).
    std::optional<QString> calibration[3];
    // What follows "Sensor Failure" from the first ":" on, colons removed;
    // "-" alone means all is well.
    std::optional<QString> sensor;
};

DrReport read_dr_report(QString dr_info);

// Whether a sensor state says that every sensor works.
bool dr_sensor_ok(QStringView sensor);
