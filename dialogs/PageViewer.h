#pragma once
// The page view of the report preview: one page of a report at a time, drawn at the chosen zoom
// on a grey background, with scroll bars for the part that does not fit.

#include <QAbstractScrollArea>
#include <QImage>
#include <QRectF>

namespace orvex {

class TReport;

class TPageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit TPageViewer(QWidget* owner = nullptr);

    // The report shown (kept by the caller); nothing is drawn until generate().
    void setReport(TReport* report);
    // Splits the report into pages and shows the first.
    void generate();
    bool generated() const { return pageCount_ > 0; }

    int pageCount() const { return pageCount_; }
    int absolutePageNo() const { return page_; }
    // Goes to a page (1-based), kept within the report's pages.
    void gotoPage(int page);
    void firstPage() { gotoPage(1); }
    void priorPage() { gotoPage(page_ - 1); }
    void nextPage() { gotoPage(page_ + 1); }
    void lastPage() { gotoPage(pageCount_); }

    void setZoomSetting(ZoomSetting setting);
    void setZoomPercentage(int percentage);
    ZoomSetting zoomSetting() const { return zoom_; }
    int zoomPercentage() const { return percentage_; }

    QString status() const { return status_; }
    // Room left around the page, in pixels.
    static constexpr int kDeadSpace = 30;

signals:
    void pageChanged(int page);
    void statusChanged(const QString& status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF referencePageSize() const;
    double scale() const;  // screen pixels per reference unit
    const QImage& pageImage();
    void layoutChanged();
    void setStatus(const QString& status);

    TReport* report_ = nullptr;
    int pageCount_ = 0;
    int page_ = 0;
    ZoomSetting zoom_ = ZoomSetting::PageWidth;
    int percentage_ = 100;
    QString status_;
    QImage cache_;
    int cachePage_ = 0;
};

}  // namespace orvex
