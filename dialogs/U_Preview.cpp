/*
 * Lays out list reports page by page and shows, prints or saves them. A report is first paginated
 * for a given page rectangle and painter, which fixes the first row of each page, and is then
 * painted one page at a time; both steps derive their measures from layoutFor, so they must get
 * the same rectangle and device. paintReport drives this sequence for PDF files and printers. The
 * preview window hands the report to a page viewer, generates it once per showing, and steers the
 * viewer from the tool bar, the menu and the keys typed in the page-number field.
 */
#include "dialogs/U_Preview.h"

#include "common/Clock.h"
#include "common/Formats.h"

#include "common/Headless.h"
#include "dialogs/NumEdit.h"
#include "dialogs/PageViewer.h"
#include "dialogs/ToolButtons.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace orvex {

// Measures of one page of a list report, in the painter's device units.
struct TTabularReport::Layout {
    QRectF area;  // the page less its margins
    QFont titleFont, headerFont, captionFont, detailFont, footerFont;
    // One millimetre in device units; the unit of all gaps around cells, rules and captions.
    double padding = 0;
    double headerHeight = 0;  // title, header lines and column captions
    // Footer line, its rule and the gaps around them.
    double footerHeight = 0;
    double bodyTop() const { return area.top() + headerHeight; }
    double bodyBottom() const { return area.bottom() - footerHeight; }
};

namespace {

// Binding the font to the device makes its point size follow that device's resolution, so text has
// the same physical size on screen, in a PDF and on a printer.
QFont reportFont(double points, bool bold, const QPaintDevice* device) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return QFont(font, device);
}

double lineHeight(const QFont& font, const QPaintDevice* device) {
    return QFontMetricsF(font, device).height();
}

// Used both to measure and to draw cells. If the two differed in wrapping, rows would be given a
// height that does not fit their text.
constexpr int kCellFlags = Qt::TextWordWrap | Qt::AlignTop;

}  // namespace

TTabularReport::TTabularReport(QString title, std::vector<Column> columns)
    : title_(std::move(title)), columns_(std::move(columns)) {}

// Computes the measures from the page and the device alone, plus the logo and the number of header
// lines. Changing either of those after paginate would shift the body and make the stored page
// starts wrong.
TTabularReport::Layout TTabularReport::layoutFor(const QRectF& pageRect,
                                                 const QPaintDevice* device) const {
    Layout layout;
    // Device units per millimetre: at 254 dots per inch this is 10, so the 10 mm margin is 100
    // units.
    const double perMm = device->logicalDpiY() / 25.4;
    const double margin = 10 * perMm;
    layout.area = pageRect.adjusted(margin, margin, -margin, -margin);
    layout.padding = perMm;
    layout.titleFont = reportFont(14, true, device);
    layout.headerFont = reportFont(9, false, device);
    layout.captionFont = reportFont(9, true, device);
    layout.detailFont = reportFont(8, false, device);
    layout.footerFont = reportFont(7, false, device);
    const double logoHeight = logo_.isNull() ? 0 : 15 * perMm;
    const double titleBlock = lineHeight(layout.titleFont, device) +
                              headerLines_.size() * lineHeight(layout.headerFont, device);
    // The logo and the title block stand side by side, so the taller one counts. With a logo of
    // 150 units, a title block of 120, a caption line of 40 and a padding of 10, the header is 150
    // + 20 + 40 + 20 = 230 units high.
    layout.headerHeight = std::max(logoHeight, titleBlock) + 2 * layout.padding +
                          lineHeight(layout.captionFont, device) + 2 * layout.padding;
    // The three gaps lie above the rule, between rule and text, and below the text.
    layout.footerHeight = lineHeight(layout.footerFont, device) + 3 * layout.padding;
    return layout;
}

// Splits the width of the area in proportion to the column weights, then takes the padding off
// both sides of each cell. Weights 1 and 3 on 1000 units with a padding of 10 give columns of 250
// and 750 and text widths of 230 and 730. The weights must add up to more than zero, since their
// sum is the divisor.
std::vector<QRectF> TTabularReport::cellRects(const Layout& layout, double top,
                                              double height) const {
    const double totalWeight =
        std::accumulate(columns_.begin(), columns_.end(), 0.0,
                        [](double sum, const Column& c) { return sum + c.widthWeight; });
    std::vector<QRectF> rects;
    double left = layout.area.left();
    for (const Column& column : columns_) {
        const double width = layout.area.width() * column.widthWeight / totalWeight;
        rects.emplace_back(left + layout.padding, top, width - 2 * layout.padding, height);
        left += width;
    }
    return rects;
}

// The tallest wrapped cell decides the height, with one text line as the minimum so that a row of
// empty cells still takes space. Cells beyond the number of columns are ignored, and a short row
// leaves its last columns blank. The painter is left with the detail font.
double TTabularReport::rowHeight(QPainter& painter, const Layout& layout,
                                 const QStringList& row) const {
    painter.setFont(layout.detailFont);
    double height = lineHeight(layout.detailFont, painter.device());
    // The huge height leaves room for any number of wrapped lines; only the widths matter here.
    const std::vector<QRectF> rects = cellRects(layout, 0, 1e9);
    for (std::size_t i = 0; i < rects.size() && i < static_cast<std::size_t>(row.size()); ++i) {
        const QRectF needed = painter.boundingRect(rects[i], kCellFlags, row[static_cast<int>(i)]);
        height = std::max(height, needed.height());
    }
    return height + layout.padding;
}

int TTabularReport::paginate(const QRectF& pageRect, QPainter& painter) {
    const Layout layout = layoutFor(pageRect, painter.device());
    // Holds the index of the first row of each page. Starting with row 0 gives an empty report one
    // page with header and footer.
    pageStarts_ = {0};
    double y = layout.bodyTop();
    for (int row = 0; row < rowCount(); ++row) {
        const double height = rowHeight(painter, layout, rows_[static_cast<std::size_t>(row)]);
        // A row taller than a page still gets a page of its own.
        if (y + height > layout.bodyBottom() && row != pageStarts_.back()) {
            // This row opens the new page. With a body of 100 units and rows of 40, rows 0 and 1
            // reach 80 and row 2 would reach 120, so the starts become 0 and 2.
            pageStarts_.push_back(row);
            y = layout.bodyTop();
        }
        y += height;
    }
    return pageCount();
}

// Draws from the top of the area downwards, but places the captions by measuring up from the body,
// so they keep their distance to the first row whichever of logo and title block is taller.
double TTabularReport::paintHeader(QPainter& painter, const Layout& layout, int) const {
    const QPaintDevice* device = painter.device();
    double y = layout.area.top();
    double textLeft = layout.area.left();
    if (!logo_.isNull()) {
        const double side = 15 * device->logicalDpiY() / 25.4;
        // The logo is 15 mm high and its width keeps the proportions of the image. The
        // floating-point side comes first in the product, so the division is not an integer one:
        // an image of 300 by 150 pixels at a side of 150 is drawn 300 wide.
        const QRectF logoRect(layout.area.left(), y, side * logo_.width() / logo_.height(), side);
        painter.drawImage(logoRect, logo_);
        textLeft = logoRect.right() + 2 * layout.padding;
    }
    // The title is centred in the space to the right of the logo, not on the whole page.
    const QRectF textArea(textLeft, y, layout.area.right() - textLeft, layout.area.height());
    painter.setFont(layout.titleFont);
    painter.drawText(textArea, Qt::AlignTop | Qt::AlignHCenter, title_);
    double lineY = y + lineHeight(layout.titleFont, device);
    painter.setFont(layout.headerFont);
    for (const QString& line : headerLines_) {
        painter.drawText(QRectF(textLeft, lineY, textArea.width(), layout.area.height()),
                         Qt::AlignTop | Qt::AlignLeft, line);
        lineY += lineHeight(layout.headerFont, device);
    }
    // The reverse of the sum in layoutFor. With a header of 230, a caption line of 40 and a
    // padding of 10, the captions start at 170, the rule above them lies at 160 and the rule below
    // at 220, which leaves one padding before the body.
    const double captionTop =
        layout.bodyTop() - lineHeight(layout.captionFont, device) - 2 * layout.padding;
    painter.setFont(layout.captionFont);
    const double captionHeight = lineHeight(layout.captionFont, device);
    const std::vector<QRectF> rects = cellRects(layout, captionTop, captionHeight);
    for (std::size_t i = 0; i < rects.size(); ++i)
        painter.drawText(rects[i], static_cast<int>(columns_[i].alignment) | Qt::AlignTop,
                         columns_[i].caption);
    const double ruleY = captionTop + captionHeight + layout.padding;
    painter.drawLine(QPointF(layout.area.left(), captionTop - layout.padding),
                     QPointF(layout.area.right(), captionTop - layout.padding));
    painter.drawLine(QPointF(layout.area.left(), ruleY), QPointF(layout.area.right(), ruleY));
    return layout.bodyTop();
}

// The three texts share one rectangle and are kept apart by their alignment alone. The page number
// comes in counted from zero and is printed from one.
void TTabularReport::paintFooter(QPainter& painter, const Layout& layout, int page) const {
    const double top = layout.bodyBottom() + layout.padding;
    painter.drawLine(QPointF(layout.area.left(), top), QPointF(layout.area.right(), top));
    const QRectF line(layout.area.left(), top + layout.padding, layout.area.width(),
                      layout.footerHeight);
    // A print time set on the report takes precedence; otherwise the clock is read as the footer
    // is painted.
    const QDateTime printed = printTime_.isValid() ? printTime_ : localNow();
    painter.setFont(layout.footerFont);
    painter.drawText(line, Qt::AlignTop | Qt::AlignLeft, footerText_);
    painter.drawText(line, Qt::AlignTop | Qt::AlignHCenter,
                     QStringLiteral("Emissão: ") + formats::formatDateTime(printed));
    painter.drawText(line, Qt::AlignTop | Qt::AlignRight, QStringLiteral("Pag.: %1").arg(page + 1));
}

// Needs the page starts from paginate. With starts 0 and 12 and 20 rows, page 0 paints rows 0 to
// 11 and page 1 rows 12 to 19. A page past the last one gets header and footer but no rows. Pen
// and font changes are undone by save and restore.
void TTabularReport::paintPage(QPainter& painter, int page, const QRectF& pageRect) {
    const Layout layout = layoutFor(pageRect, painter.device());
    painter.save();
    painter.setPen(Qt::black);
    double y = paintHeader(painter, layout, page);
    const int first = page < pageCount() ? firstRowOfPage(page) : rowCount();
    const int last = page + 1 < pageCount() ? firstRowOfPage(page + 1) : rowCount();
    for (int row = first; row < last; ++row) {
        const QStringList& cells = rows_[static_cast<std::size_t>(row)];
        const double height = rowHeight(painter, layout, cells);
        // Limits the rectangle to what is left of the body, so that a row taller than the page
        // does not run into the footer.
        const std::vector<QRectF> rects =
            cellRects(layout, y, std::min(height, layout.bodyBottom() - y));
        // Set again for each row, although rowHeight leaves the same font, so that drawing does
        // not depend on that side effect.
        painter.setFont(layout.detailFont);
        for (std::size_t i = 0; i < rects.size() && i < static_cast<std::size_t>(cells.size()); ++i)
            painter.drawText(rects[i], static_cast<int>(columns_[i].alignment) | kCellFlags,
                             cells[static_cast<int>(i)]);
        y += height;
    }
    paintFooter(painter, layout, page);
    painter.restore();
}

// Page numbers here count from one, and zero means no limit, as QPrinter reports it when no range
// was chosen. For a report of 5 pages, 3 and 0 paint pages 3 to 5, while 9 and 12 are both cut to
// 5 and paint the last page. The result is false when the painter cannot start or finish.
bool paintReport(TReport& report, QPagedPaintDevice& device, int fromPage, int toPage) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const QRectF rect(QPointF(0, 0), QSizeF(device.width(), device.height()));
    // Pagination uses the painter of the real device, since line heights and wrapping depend on
    // it, and it has to come before the range is cut to the page count.
    const int pages = report.paginate(rect, painter);
    const int first = fromPage > 0 ? std::min(fromPage, pages) : 1;
    const int last = toPage > 0 ? std::min(toPage, pages) : pages;
    for (int page = first; page <= last; ++page) {
        // begin already opened the first page, so a new one is started only between pages.
        if (page > first) device.newPage();
        report.paintPage(painter, page - 1, rect);
    }
    return painter.end();
}

bool writeReportPdf(TReport& report, const QString& fileName) {
    QPdfWriter writer(fileName);
    writer.setPageSize(report.pageSize());
    writer.setPageOrientation(report.orientation());
    // The report keeps its own margins inside the rectangle it is given, so the writer adds none.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(report.title());
    return paintReport(report, writer);
}

// False means either that the operator cancelled the dialog or that painting failed. The page
// range chosen in the dialog is read back from the printer.
bool printReport(TReport& report, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(report.pageSize());
    printer.setPageOrientation(report.orientation());
    printer.setDocName(report.title());
    QPrintDialog dialog(&printer, parent);
    if (execModal(dialog, report.title(), QDialog::Accepted) != QDialog::Accepted) return false;
    return paintReport(report, printer, printer.fromPage(), printer.toPage());
}

// ---- TF_Preview

namespace {

// Puts a small label above a field and adds both to the bar as one item. The field may arrive
// without a parent; it passes to the box here, which then deletes it.
QWidget* captioned(QToolBar* bar, const QString& caption, QWidget* field) {
    auto* box = new QWidget(bar);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(caption, box));
    field->setParent(box);
    layout->addWidget(field);
    bar->addWidget(box);
    return box;
}

}  // namespace

TF_Preview::TF_Preview(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The viewer has to exist before buildToolBar, which connects the page buttons to it. In the
    // same way NumEdit1, made in buildToolBar, must exist before the connections further down.
    ppViewer1 = new TPageViewer(this);
    auto* bar = new QToolBar(this);
    buildToolBar(bar);
    layout->addWidget(bar);
    layout->addWidget(ppViewer1, 1);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 2, 4, 2);
    L_Status = new QLabel(QStringLiteral("..."), panel);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    panelLayout->addWidget(L_Status);
    layout->addWidget(panel);
    buildMenu();

    // Keeps the field in step with the viewer when the page changes by button, key or menu.
    connect(ppViewer1, &TPageViewer::pageChanged, this,
            [this](int page) { NumEdit1->setValue(page); });
    connect(ppViewer1, &TPageViewer::statusChanged, L_Status, &QLabel::setText);
    // The window sees the field's focus and key events first, which is how typing there scrolls
    // and turns pages.
    NumEdit1->installEventFilter(this);
    resize(900, 700);
}

TF_Preview::~TF_Preview() = default;

void TF_Preview::buildToolBar(QToolBar* bar) {
    bar->setObjectName(QStringLiteral("ToolBar1"));
    B_Sair = addToolButton(bar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"));
    B_Imprime = addToolButton(bar, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    bar->addSeparator();
    SpeedButton3 = addToolButton(bar, QStringLiteral("SpeedButton3"), QStringLiteral("|<"),
                                 QStringLiteral("Primeira página"));
    SpeedButton4 = addToolButton(bar, QStringLiteral("SpeedButton4"), QStringLiteral("<"),
                                 QStringLiteral("Página anterior"));
    SpeedButton5 = addToolButton(bar, QStringLiteral("SpeedButton5"), QStringLiteral(">"),
                                 QStringLiteral("Próxima página"));
    SpeedButton6 = addToolButton(bar, QStringLiteral("SpeedButton6"), QStringLiteral(">|"),
                                 QStringLiteral("Última página"));
    NumEdit1 = new TNumEdit;
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    NumEdit1->setFixedWidth(70);
    captioned(bar, QStringLiteral("Paginação"), NumEdit1);
    AdrockComboBox1 = new QComboBox;
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // AdrockComboBox1Change treats the first three entries by position and reads the number out of
    // the rest. A new percentage can be added at the end as digits and a percent sign, but the
    // first three must keep their places.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"),
                               QStringLiteral("Página Inteira"), QStringLiteral("Tamanho Normal"),
                               QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"),
                               QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    captioned(bar, QStringLiteral("Zoom"), AdrockComboBox1);

    connect(B_Sair, &QToolButton::clicked, this, &QDialog::close);
    connect(B_Imprime, &QToolButton::clicked, this, &TF_Preview::B_ImprimeClick);
    connect(SpeedButton3, &QToolButton::clicked, ppViewer1, &TPageViewer::firstPage);
    connect(SpeedButton4, &QToolButton::clicked, ppViewer1, &TPageViewer::priorPage);
    connect(SpeedButton5, &QToolButton::clicked, ppViewer1, &TPageViewer::nextPage);
    connect(SpeedButton6, &QToolButton::clicked, ppViewer1, &TPageViewer::lastPage);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so showEvent has to
    // call the handler itself.
    connect(AdrockComboBox1, &QComboBox::activated, this, &TF_Preview::AdrockComboBox1Change);
}

// The actions belong to the window, so they form its context menu, and their shortcuts work
// wherever the focus is inside it.
void TF_Preview::buildMenu() {
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The handler's type is left open because both member functions and lambdas are passed.
    auto add = [this](const QString& name, const QString& text, const QKeySequence& key,
                      auto handler) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    add(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
        &TF_Preview::B_ImprimeClick);
    add(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
        QKeySequence(Qt::CTRL | Qt::Key_G),
        [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    add(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    add(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape),
        &QDialog::close);
}

// Only the pointer is kept, so the report must outlive its use by the window. Clearing Executed
// makes the next focus or show generate the new report.
void TF_Preview::setReport(TReport* report) {
    report_ = report;
    ppViewer1->setReport(report);
    Executed = false;
}

int TF_Preview::showPreview() {
    setWindowState(windowState() | Qt::WindowMaximized);
    return execModal(*this, report_ ? report_->title() : QString(), QDialog::Accepted);
}

// The reference is needed during the modal run, and the result is the one execModal returns.
int TF_Preview::Execute(TReport& report) {
    setReport(&report);
    return showPreview();
}

// Each showing starts afresh at page width and generates again. The zoom handler moves the focus
// to the page-number field, whose focus event may already generate the report; the direct call
// covers the case where no such event came, and Executed stops a second run.
void TF_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
    AdrockComboBox1Change();
    // The first focus of the page-number field generates the report; make sure it comes.
    GeraRelatorio();
}

// Runs at most once until Executed is cleared, and does nothing without a report. The flag is set
// last, so an exception in generate leaves the report to be tried again.
void TF_Preview::GeraRelatorio() {
    if (Executed || !report_) return;
    ppViewer1->setReport(report_);
    ppViewer1->generate();
    NumEdit1->setValue(ppViewer1->absolutePageNo());
    Executed = true;
}

void TF_Preview::B_ImprimeClick() {
    if (report_) printReport(*report_, this);
}

void TF_Preview::AdrockComboBox1Change() {
    const int item = AdrockComboBox1->currentIndex();
    if (item == 0)
        ppViewer1->setZoomSetting(TPageViewer::ZoomSetting::PageWidth);
    else if (item == 1)
        ppViewer1->setZoomSetting(TPageViewer::ZoomSetting::WholePage);
    else if (item == 2)
        ppViewer1->setZoomPercentage(100);
    else
        ppViewer1->setZoomPercentage(AdrockComboBox1->currentText().chopped(1).toInt());
    // Gives the keyboard back to the field, where the scrolling and paging keys are handled.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Reached by Enter and by leaving the field, so a typed number takes effect either way.
void TF_Preview::IrParaPagina() {
    ppViewer1->gotoPage(static_cast<int>(NumEdit1->Value()));
}

// Focus events are acted on and then still reach the field. For a key press the result decides:
// true swallows the key, false lets the field handle it as well.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NumEdit1) {
        if (event->type() == QEvent::FocusIn) GeraRelatorio();
        if (event->type() == QEvent::FocusOut) IrParaPagina();
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            return NumEdit1KeyDown(key->key(), key->modifiers());
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The largest value of a scroll bar is the position with the end of the page in view.
int TF_Preview::bottom(const QScrollBar* bar) {
    return bar->maximum();
}

// setValue keeps the result within the bar's range: ten steps of 20 back from 50 would be -150 and
// end at 0.
void TF_Preview::scrollBy(QScrollBar* bar, int steps) {
    bar->setValue(bar->value() + steps * bar->singleStep());
}

// Scrolls ten steps while there is page left above; at the top it turns back a page and continues
// from that page's lower end.
void TF_Preview::pageUp() {
    QScrollBar* v = ppViewer1->verticalScrollBar();
    if (v->value() != 0) {
        scrollBy(v, -10);
        return;
    }
    ppViewer1->priorPage();
    // The end is read after the page change, because the new page may have another scroll range.
    v->setValue(bottom(v));
}

// The mirror of pageUp. When the whole page fits in the view the range is zero, so a single press
// turns the page.
void TF_Preview::pageDown() {
    QScrollBar* v = ppViewer1->verticalScrollBar();
    if (v->value() != bottom(v)) {
        scrollBy(v, 10);
        return;
    }
    ppViewer1->nextPage();
    v->setValue(0);
}

// True means the key is used up. Home, End, Left and Right return false, so they also move the
// cursor within the number, while Enter is kept from the dialog.
bool TF_Preview::NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // Keys of the numeric pad carry an extra modifier, which is masked out so that Ctrl with Home
    // or End works there too. Ctrl together with Shift does not count.
    const bool ctrlAlone = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (key) {
        case Qt::Key_PageUp:
            pageUp();
            return true;
        case Qt::Key_PageDown:
            pageDown();
            return true;
        case Qt::Key_Home:
            // With Ctrl the key goes to the first page; without it, to the top of the current one.
            // End works likewise at the other side.
            ctrlAlone ? ppViewer1->firstPage() : v->setValue(0);
            return false;
        case Qt::Key_End:
            ctrlAlone ? ppViewer1->lastPage() : v->setValue(bottom(v));
            return false;
        case Qt::Key_Up:
            scrollBy(v, -1);
            return true;
        case Qt::Key_Down:
            scrollBy(v, 1);
            return true;
        case Qt::Key_Left:
            scrollBy(h, -1);
            return false;
        case Qt::Key_Right:
            scrollBy(h, 1);
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            IrParaPagina();
            return true;
        default:
            return false;
    }
}

}  // namespace orvex
