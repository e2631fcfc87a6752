/*
 * Shows a report page by page from a cached picture. setReport() stores the report and clears the
 * old state, generate() has it split into pages, and gotoPage() picks one; a pageCount_ of 0 marks
 * the time before generate() and blocks paging and drawing. Changes of page, zoom or size end in
 * layoutChanged(), which sets the scroll ranges and asks for a repaint. paintEvent() then takes
 * the picture from pageImage(), which redraws it when its size or page number differs.
 */
#include "dialogs/PageViewer.h"

#include "dialogs/U_Preview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// Pages are split and drawn at one resolution whatever the zoom, so that a page holds the same
// rows at every zoom; the screen image is that drawing scaled.
constexpr double kReferenceDpi = 300;

// At least 1 by 1, since a painter cannot work on an empty image. The resolution, 300 / 0.0254 =
// 11811 dots per metre, makes point-sized fonts come out at the reference scale.
QImage referenceImage(QSize size) {
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(kReferenceDpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

}  // namespace

TPageViewer::TPageViewer(QWidget* owner) : QAbstractScrollArea(owner) {
    setObjectName(QStringLiteral("ppViewer1"));
    // paintEvent() fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void TPageViewer::setReport(TReport* report) {
    report_ = report;
    pageCount_ = 0;
    page_ = 0;
    // The cache is matched by size and page number alone, so page 1 of another report of the same
    // format would otherwise show the old picture.
    cache_ = QImage();
    layoutChanged();
}

// US Letter, 612 by 792 points, gives 2550 by 3300 units, swapped for landscape. Without a report
// the size is empty and scale() falls back to 1.
QSizeF TPageViewer::referencePageSize() const {
    if (!report_) return {};
    QSizeF points = report_->pageSize().size(QPageSize::Point);
    if (report_->orientation() == QPageLayout::Landscape) points.transpose();
    return points * kReferenceDpi / 72.0;
}

void TPageViewer::generate() {
    if (!report_) return;
    setStatus(QStringLiteral("Gerando páginas..."));
    // This image is thrown away; it gives the painter a device with the reference resolution.
    QImage device = referenceImage(QSize(1, 1));
    QPainter painter(&device);
    // At least one page, so that generated() holds even for a report that yields none.
    pageCount_ =
        std::max(1, report_->paginate(QRectF(QPointF(0, 0), referencePageSize()), painter));
    painter.end();
    // Makes gotoPage(1) see a change, so it scrolls to the top and emits pageChanged() even if
    // page 1 was showing before.
    page_ = 0;
    gotoPage(1);
}

void TPageViewer::gotoPage(int page) {
    if (!generated()) return;
    // Lets priorPage() and nextPage() overstep at the ends. The check above must come first, as
    // clamping to 1..0 is undefined.
    const int target = std::clamp(page, 1, pageCount_);
    const bool changed = target != page_;
    page_ = target;
    layoutChanged();
    if (changed) verticalScrollBar()->setValue(0);
    setStatus(QStringLiteral("Página %1 de %2").arg(page_).arg(pageCount_));
    if (changed) emit pageChanged(page_);
}

void TPageViewer::setZoomSetting(ZoomSetting setting) {
    zoom_ = setting;
    layoutChanged();
}

// Also switches the mode. The minimum of 1 keeps the scale above zero.
void TPageViewer::setZoomPercentage(int percentage) {
    zoom_ = ZoomSetting::Percentage;
    percentage_ = std::max(1, percentage);
    layoutChanged();
}

double TPageViewer::scale() const {
    const QSizeF page = referencePageSize();
    if (page.isEmpty()) return 1;
    const double room = 2.0 * kDeadSpace;
    // The floor of 1 pixel keeps the scale positive when the viewport is narrower than the two
    // margins.
    const double widthFit = std::max(1.0, viewport()->width() - room) / page.width();
    switch (zoom_) {
        case ZoomSetting::PageWidth:
            return widthFit;
        case ZoomSetting::WholePage:
            return std::min(widthFit, std::max(1.0, viewport()->height() - room) / page.height());
        case ZoomSetting::Percentage:
            break;
    }
    // At 96 dpi and 100 % the scale is 0.32, so a Letter page is 816 pixels wide.
    return logicalDpiX() / kReferenceDpi * percentage_ / 100.0;
}

const QImage& TPageViewer::pageImage() {
    const QSize size = (referencePageSize() * scale()).toSize();
    if (cache_.size() == size && cachePage_ == page_) return cache_;
    cache_ = referenceImage(size);
    cache_.fill(Qt::white);
    QPainter painter(&cache_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The report draws in the same reference units it was paginated in; the painter shrinks or
    // enlarges them to the picture.
    painter.scale(scale(), scale());
    // The report counts pages from 0, the viewer from 1.
    report_->paintPage(painter, page_ - 1, QRectF(QPointF(0, 0), referencePageSize()));
    cachePage_ = page_;
    return cache_;
}

void TPageViewer::layoutChanged() {
    const QSize content =
        generated() ? (referencePageSize() * scale()).toSize() + QSize(2, 2) * kDeadSpace : QSize();
    const QSize visible = viewport()->size();
    // The range is the part that does not fit: a content height of 1116 in a viewport of 600
    // scrolls from 0 to 516. The invalid size used before generate() ends as a range of 0.
    verticalScrollBar()->setRange(0, std::max(0, content.height() - visible.height()));
    verticalScrollBar()->setPageStep(visible.height());
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - visible.width()));
    horizontalScrollBar()->setPageStep(visible.width());
    viewport()->update();
}

void TPageViewer::setStatus(const QString& status) {
    if (status == status_) return;
    status_ = status;
    emit statusChanged(status_);
}

void TPageViewer::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!generated()) return;
    const QImage& image = pageImage();
    // Centres a narrow page but never lets the left margin fall below kDeadSpace.
    const int left = std::max(kDeadSpace, (viewport()->width() - image.width()) / 2);
    const QPoint origin(left - horizontalScrollBar()->value(),
                        kDeadSpace - verticalScrollBar()->value());
    // Drawn before the page, which covers all but a 4 pixel shadow at the right and bottom.
    painter.fillRect(QRect(origin + QPoint(4, 4), image.size()), Qt::black);
    painter.drawImage(origin, image);
}

void TPageViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The fit zooms depend on the viewport size, so the scroll ranges must be worked out again.
    layoutChanged();
}

void TPageViewer::scrollContentsBy(int, int) {
    // paintEvent() works out the page position from the scroll bars, so a repaint is all that
    // scrolling needs.
    viewport()->update();
}

}  // namespace orvex
