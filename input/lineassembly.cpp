#include "app/vardel.h"
#include "decode/lineassembler.h"

namespace {

// Good sentences go to the log (while recording) and on to the dispatcher.
class WindowSink final : public LineSink
{
public:
    explicit WindowSink(vardel &window)
        : window(window)
    {}
    void sentence(QString &msg) override
    {
        if (window.record)
            window.write_log_file(msg);
        window.analyze_msg_new(msg);
    }
    void debug(const QString &text) override { window.write_debug_window(text); }
    void bad_checksum() override { window.count_checksum_failure(); }

private:
    vardel &window;
};

} // namespace

void vardel::add_data(QByteArray &a)
{
    // What one chunk changes on screen is shown once the event loop turns.
    const ScreenBatch::Scope batch(screen_batch);
    WindowSink sink(*this);
    line_assembly::add_chunk(inbuf, a, sink);
}

void vardel::add_data_tcp(QByteArray &a)
{
    const ScreenBatch::Scope batch(screen_batch);
    WindowSink sink(*this);
    line_assembly::add_chunk_tcp(inbuf, a, sink);
}

void vardel::split_lines(QString &lines)
{
    // Recorded data was tested when it arrived: no checksum, no log, no debug lines.
    const QStringList pieces = line_assembly::record_pieces(lines);
    for (QString piece : pieces)
        analyze_msg_new(piece);
}
