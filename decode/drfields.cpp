#include "drfields.h"

namespace {

// Last blank-separated word of a report line (the whole line without blank).
QString last_word(QStringView line)
{
    return line.sliced(line.lastIndexOf(u' ') + 1).toString();
}

} // namespace

DrReport read_dr_report(QString dr_info)
{
    DrReport report;
    const qsizetype star = dr_info.indexOf(u'*');
    if (star >= 0)
        dr_info.truncate(star);
    report.block_start = dr_info.contains(u"Sensor Data") && !dr_info.contains(u"Used");
    const QString trimmed = dr_info.trimmed();
    report.heading = report.block_start && trimmed.startsWith(u"Sensor Data:")
                         ? trimmed
                         : QStringLiteral("Sensor Data:");

    const char16_t *const calibration_names[3] = {u"Scale Factor Ticks", u"Scale Factor Gyro",
                                                  u"Bias Gyro"};
    for (int i = 0; i < 3; ++i)
        if (dr_info.contains(calibration_names[i]))
            report.calibration[i] = last_word(dr_info);

    if (dr_info.contains(u"Sensor Failure")) {
        const qsizetype colon = dr_info.indexOf(u':');
        QString sensor = colon >= 0 ? dr_info.sliced(colon) : dr_info;
        sensor.remove(u':');
        report.sensor = sensor;
    }
    report.line = std::move(dr_info);
    return report;
}

bool dr_sensor_ok(QStringView sensor)
{
    // Only a bare "-" means all is well; a blank before it is a failure.
    return sensor == u"-";
}
