#include "app/paths.h"
#include "app/vardel.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

namespace {

// The maker's web page, shown in the About box and opened from there.
const char maker_host[] = "www.brenwick.example";

} // namespace

void vardel::build_help_window()
{
    view = new QTextBrowser;
    view->setOpenExternalLinks(true);
    view->setSource(QUrl::fromLocalFile(runtime_file(QStringLiteral("Beschreibung_Vardel.html"))));
    view->setWindowTitle(tr("Hilfe Vardel"));
    view->resize(640, 560);
    connect(actionBeschreibung, &QAction::triggered, view, &QWidget::show);
    connect(new QShortcut(Qt::Key_Escape, view), &QShortcut::activated, view, &QWidget::close);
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
        grid->addWidget(buttons, row + 2, 0, 1, columns);
    }
    box->setWindowModality(Qt::ApplicationModal);
    box->open(); // modal, but no nested event loop
}

void vardel::open_about_link()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + QString::fromLatin1(maker_host)));
}
