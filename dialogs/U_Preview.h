#pragma once
// Printable reports drawn with QPainter, and the report preview window.

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QPainter;
class QScrollBar;
class QToolBar;
class QToolButton;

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
    QPageSize pageSize() const override { return pageSize_; }
    void setPageSize(const QPageSize& size) { pageSize_ = size; }
    void addRow(const QStringList& cells) { rows_.push_back(cells); }
    void setLogo(const QImage& logo) { logo_ = logo; }
    void setFooterText(const QString& text) { footerText_ = text; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Lines under the title on every page ("Empresa: ...").
    void setHeaderLines(const QStringList& lines) { headerLines_ = lines; }
    // The moment printed in the footer ("Emissão:"); the local clock when not set.
    void setPrintTime(const QDateTime& time) { printTime_ = time; }
    // After paginate: the pages and the first row of each.
    int pageCount() const { return static_cast<int>(pageStarts_.size()); }
    int firstRowOfPage(int page) const { return pageStarts_.at(static_cast<std::size_t>(page)); }

    int paginate(const QRectF& pageRect, QPainter& painter) override;
    void paintPage(QPainter& painter, int page, const QRectF& pageRect) override;

private:
    QString title_;
    QPageSize pageSize_{QPageSize::Letter};
    std::vector<Column> columns_;
    std::vector<QStringList> rows_;
    QImage logo_;
    QString footerText_;
    QStringList headerLines_;
    QDateTime printTime_;
    std::vector<int> pageStarts_;  // first row of each page

    struct Layout;
    Layout layoutFor(const QRectF& pageRect, const QPaintDevice* device) const;
    std::vector<QRectF> cellRects(const Layout& layout, double top, double height) const;
    double rowHeight(QPainter& painter, const Layout& layout, const QStringList& row) const;
    double paintHeader(QPainter& painter, const Layout& layout, int page) const;
    void paintFooter(QPainter& painter, const Layout& layout, int page) const;
};

// Writes a report to a PDF file; false when the file cannot be written.
bool writeReportPdf(TReport& report, const QString& fileName);
// Paints every page of a report (or the device's chosen range) on a paged device.
bool paintReport(TReport& report, QPagedPaintDevice& device, int fromPage = 0, int toPage = 0);
// Asks for a printer in the print dialog and prints the report there; false when cancelled.
bool printReport(TReport& report, QWidget* parent);

class TNumEdit;
class TPageViewer;

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* owner = nullptr);
    ~TF_Preview() override;
    // The report shown; the caller keeps it alive while the window shows it.
    void setReport(TReport* report);
    // Shows the preview modally (headless: answered at once).
    int showPreview();
    // Shows the given report modally; returns when the window closes.
    int Execute(TReport& report);

    // The report has been generated into the viewer during this showing.
    bool Executed = false;

    TPageViewer* ppViewer1 = nullptr;
    QLabel* L_Status = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* SpeedButton3 = nullptr;  // first page
    QToolButton* SpeedButton4 = nullptr;  // previous page
    QToolButton* SpeedButton5 = nullptr;  // next page
    QToolButton* SpeedButton6 = nullptr;  // last page
    TNumEdit* NumEdit1 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;

    void B_ImprimeClick();
    void AdrockComboBox1Change();
    // The page-number field: go to the page it holds.
    void IrParaPagina();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar(QToolBar* bar);
    void buildMenu();
    void GeraRelatorio();
    // Keys of the page-number field; true when the key was used up.
    bool NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void pageUp();
    void pageDown();
    void scrollBy(QScrollBar* bar, int steps);
    static int bottom(const QScrollBar* bar);

    TReport* report_ = nullptr;
};

}  // namespace orvex
