#pragma once
// Printable reports drawn with QPainter, and the report preview window.

#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

namespace orvex {

// A report: pages drawn with a painter on a page rectangle (device units of the painter).
class TReport {
public:
    virtual ~TReport() = default;
    virtual QString title() const = 0;
    virtual QPageSize pageSize() const { return QPageSize(QPageSize::Letter); }  // "Carta"
    virtual QPageLayout::Orientation orientation() const { return QPageLayout::Portrait; }
    // Splits the report into pages for this page rectangle; returns the page count (at least 1).
    virtual int paginate(const QRectF& pageRect, QPainter& painter) = 0;
    // Draws one page (0-based) after paginate.
    virtual void paintPage(QPainter& painter, int page, const QRectF& pageRect) = 0;
};

// A list report: a header with a title (and an optional logo), column captions, one detail line
// per row, and a footer with the page number, the date and time and a fixed text.
class TTabularReport : public TReport {
public:
    struct Column {
        QString caption;
        double widthWeight = 1;  // share of the page width
        Qt::Alignment alignment = Qt::AlignLeft;
    };

    TTabularReport(QString title, std::vector<Column> columns);
    QString title() const override { return title_; }
    void addRow(const QStringList& cells) { rows_.push_back(cells); }
    void setLogo(const QImage& logo) { logo_ = logo; }
    void setFooterText(const QString& text) { footerText_ = text; }
    int rowCount() const { return static_cast<int>(rows_.size()); }

    int paginate(const QRectF& pageRect, QPainter& painter) override;
    void paintPage(QPainter& painter, int page, const QRectF& pageRect) override;

private:
    QString title_;
    std::vector<Column> columns_;
    std::vector<QStringList> rows_;
    QImage logo_;
    QString footerText_;
    std::vector<int> pageStarts_;  // first row of each page
};

// Writes a report to a PDF file; false when the file cannot be written.
bool writeReportPdf(TReport& report, const QString& fileName);

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;
    // The report shown; the caller keeps it alive while the window shows it.
    void setReport(TReport* report);
    // Shows the preview modally (headless: answered at once).
    int showPreview();

private:
    TReport* report_ = nullptr;
};

}  // namespace orvex
