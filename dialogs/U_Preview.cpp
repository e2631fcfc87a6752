#include "dialogs/U_Preview.h"

#include "common/Headless.h"

#include <QPainter>
#include <QPdfWriter>

namespace orvex {

TTabularReport::TTabularReport(QString title, std::vector<Column> columns)
    : title_(std::move(title)), columns_(std::move(columns)) {}

int TTabularReport::paginate(const QRectF&, QPainter&) {
    pageStarts_ = {0};
    return 1;
}

void TTabularReport::paintPage(QPainter& painter, int, const QRectF& pageRect) {
    painter.drawText(pageRect, Qt::AlignTop | Qt::AlignHCenter, title_);
}

bool writeReportPdf(TReport& report, const QString& fileName) {
    QPdfWriter writer(fileName);
    writer.setPageSize(report.pageSize());
    writer.setPageOrientation(report.orientation());
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const QRectF rect(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    const int pages = report.paginate(rect, painter);
    for (int i = 0; i < pages; ++i) {
        if (i) writer.newPage();
        report.paintPage(painter, i, rect);
    }
    return painter.end();
}

TF_Preview::TF_Preview(QWidget* owner) : QDialog(owner) { setObjectName(QStringLiteral("F_Preview")); }

TF_Preview::~TF_Preview() = default;

void TF_Preview::setReport(TReport* report) { report_ = report; }

int TF_Preview::showPreview() {
    return execModal(*this, report_ ? report_->title() : QString(), QDialog::Accepted);
}

}  // namespace orvex
