#include "app/paths.h"
#include "app/safefile.h"
#include "app/vardel.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// The maker's web page, shown in the About box and opened from there.
const char maker_host[] = "www.brenwick.example";

// Where the help page names the configuration file; the page is read before
// the program has put the file's full path in its place.
const QString config_file_marker = QStringLiteral("\u2026/config.txt");

void name_config_file(QTextDocument *page, const QString &path)
{
    for (QTextCursor found = page->find(config_file_marker); !found.isNull();
         found = page->find(config_file_marker, found))
        found.insertText(path);
}

// A larger help page is not shown: laying it out would hold the window up.
const qint64 help_page_limit = 2 * 1024 * 1024;

} // namespace

void vardel::build_help_window()
{
    view = new QTextBrowser;
    view->setOpenExternalLinks(true);
    view->setWindowTitle(tr("Hilfe Vardel"));
    view->resize(640, 560);
    connect(actionBeschreibung, &QAction::triggered, this, &vardel::show_help);
    connect(new QShortcut(Qt::Key_Escape, view), &QShortcut::activated, view, &QWidget::close);
}

void vardel::show_help()
{
    // Loaded on first opening, not at start-up: the page may be large, and
    // most runs never open it.
    if (view->source().isEmpty()) {
        //: File name of the help page in the language of the interface
        const QString page = runtime_file(tr("Beschreibung_Vardel.html"));
        QFile file(page);
        QString refusal;
        QString error;
        if (open_regular_file(file, QIODevice::ReadOnly, &refusal, help_page_limit, &error)) {
            file.close();
            view->setSource(QUrl::fromLocalFile(page));
            name_config_file(view->document(), config_path());
        } else {
            const QString path = full_path(page);
            write_debug_window(tr("Fehler: Hilfeseite ") + path + QLatin1Char(' ') + error);
            view->setPlainText(
                tr("Die Hilfeseite kann nicht angezeigt werden\n%1\n%2").arg(path, error));
        }
    }
    view->show();
}

void vardel::about()
{
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIconPixmap(QPixmap(runtime_file(QStringLiteral("data/brenwick_logo.png"))));
    box->setWindowTitle(tr("Über Vardel"));
    auto *title = new QLabel(box);
    QFont font = title->font();
    font.setPointSize(13);
    title->setFont(font);
    title->setText(tr("Tessaro Vardel\nVersion 1.0.3"));
    auto *link = new QPushButton(box);
    link->setFlat(true);
    link->setAutoDefault(false); // Enter closes the box, it does not open the browser
    link->setText(QString::fromLatin1(maker_host));
    connect(link, &QPushButton::clicked, this, &vardel::open_about_link);
    // Which config.txt this run reads, selectable for copying.
    auto *config = new QLabel(tr("Konfigurationsdatei:") + QLatin1Char('\n') + config_path(), box);
    config->setObjectName(QStringLiteral("config_in_use"));
    config->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    // Title and link go into the box's own grid, below the logo and above the
    // button row: the box then takes the room their text needs in any font
    // and at any scale, where fixed places cut the address off.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
        QDialogButtonBox *buttons = box->findChild<QDialogButtonBox *>();
        grid->removeWidget(buttons);
        const int row = grid->rowCount();
        const int columns = grid->columnCount();
        grid->addWidget(title, row, 0, 1, columns);
        grid->addWidget(link, row + 1, 0, 1, columns, Qt::AlignLeft);
        grid->addWidget(config, row + 2, 0, 1, columns);
        grid->addWidget(buttons, row + 3, 0, 1, columns);
        // The box is as wide as its texts need, which left too little of the
        // title bar for the window title beside the title bar's buttons.
        const int title_width =
            box->fontMetrics().horizontalAdvance(box->windowTitle()) * 3 / 2 + 150;
        grid->addItem(new QSpacerItem(title_width, 0), row + 4, 0, 1, columns);
    }
    box->setWindowModality(Qt::ApplicationModal);
    box->open(); // modal, but no nested event loop
}

void vardel::open_about_link()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + QString::fromLatin1(maker_host)));
}
