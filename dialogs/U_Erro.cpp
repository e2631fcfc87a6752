/*
 * Turns an exception into a modal window for the operator. Translate picks one of two paths by the
 * text of the exception: accounting errors open a list of recorded inconsistencies and then clear
 * them, while other errors are reworded by a database function and shown in Memo1. The raw text
 * stays in sMensagemTecnica so that the context menu can copy it together with the shown text. The
 * background is a label outside the layout, which resizeEvent keeps at the size of the window.
 */
#include "dialogs/U_Erro.h"

#include "common/Headless.h"
#include "database/Query.h"
#include "dialogs/C_Form5.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The same colour as "navy" in the style sheets below, so border, text and button match.
const QColor kNavy(0, 0, 128);

// The border rectangle is inset by one pixel because a two-pixel pen is centred on its line. For a
// 480 by 220 picture the vertical lines lie at x = 1 and x = 479 and cover 0 to 2 and 478 to 480,
// so nothing is cut off.
QPixmap backgroundPicture(QSize size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(222, 230, 244));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(kNavy, 2));
    painter.drawRect(picture.rect().adjusted(1, 1, -1, -1));
    return picture;
}

// Runs a PL/SQL block that returns no rows; a database exception passes to the caller.
void runBlock(const QString& block) {
    Query q;
    q.setSql(block);
    q.execSql();
}

}  // namespace

TF_Erro::TF_Erro(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    resize(480, 220);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Keeps the picture behind the text, icon and button, which share its parent.
    Image1->lower();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    Image2->setAlignment(Qt::AlignTop);
    layout->addWidget(Image2);

    auto* column = new QVBoxLayout;
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The transparent background lets the picture of Image1 show through the text.
    Memo1->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: navy; }"));
    column->addWidget(Memo1, 1);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(QStringLiteral("QPushButton { color: navy; font-weight: bold; }"));
    column->addWidget(SpeedButton1, 0, Qt::AlignRight);
    layout->addLayout(column, 1);

    Copiarinformaestcnicas1 = new QAction(QStringLiteral("Copiar informações técnicas"), Memo1);
    Fechar1 = new QAction(QStringLiteral("Fechar"), Memo1);
    // Return and keypad Enter are different keys in Qt, so both are listed. With the window
    // context they close the window even while the focus is in the text.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    // The actions added to Memo1 below become its context menu, in the order they are added.
    Memo1->setContextMenuPolicy(Qt::ActionsContextMenu);
    Memo1->addAction(Copiarinformaestcnicas1);
    Memo1->addAction(Fechar1);

    connect(SpeedButton1, &QPushButton::clicked, this, &TF_Erro::SpeedButton1Click);
    connect(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            &TF_Erro::Copiarinformaestcnicas1Click);
}

// Image1 belongs to no layout, so its geometry is set here, and the gradient is drawn anew for
// each size instead of being stretched.
void TF_Erro::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Image1->setGeometry(rect());
    Image1->setPixmap(backgroundPicture(size()));
}

// The marker may stand anywhere in the message, but the match is case-sensitive. The text is read
// as UTF-8, and the sender plays no part in the choice.
void TF_Erro::Translate(QObject*, const std::exception& error) {
    const QString message = QString::fromUtf8(error.what());
    if (message.contains(QStringLiteral("CTB_ONLINE")))
        mostraInconsistenciasContabeis();
    else
        mostraMensagem(message);
}

void TF_Erro::mostraMensagem(const QString& message) {
    // Stored before the query runs, so the raw text is kept even if the lookup throws.
    sMensagemTecnica = message;
    Query q;
    q.setSql(QStringLiteral("select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    // Bound as a parameter, so quotes inside the message cannot break the statement.
    q.param(QStringLiteral("1")) = message;
    q.open();
    Memo1->setPlainText(q.field(QStringLiteral("mensagem")).toString());
    execModal(*this, Memo1->toPlainText(), QDialog::Accepted);
}

// The order matters: the first block makes the database record the inconsistencies, the window
// reads them, and the last block removes them. The window opens only when there is at least one
// row.
void TF_Erro::mostraInconsistenciasContabeis() {
    runBlock(QStringLiteral("BEGIN") +
             QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
             QStringLiteral("END;"));
    const QString zera =
        QStringLiteral("BEGIN") +
        QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
        QStringLiteral("  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;") +
        QStringLiteral("END;");
    try {
        TF_ProcessarContabilizacaoInconsistencia window;
        window.reabreInconsistencias();
        if (!window.Q_Inconsistencia.isEmpty())
            execModal(window, window.footerTotal->text(), QDialog::Accepted);
    } catch (...) {
        // The records are cleared on failure too, otherwise they would still be there at the next
        // accounting error. The exception then goes on to the caller.
        runBlock(zera);
        throw;
    }
    runBlock(zera);
}

QString TF_Erro::informacoesTecnicas() const {
    return QStringList{QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(),
                       QString(), QStringLiteral("****** Mensagem Técnica ******"),
                       sMensagemTecnica}
        .join(u'\n');
}

void TF_Erro::Copiarinformaestcnicas1Click() {
    QApplication::clipboard()->setText(informacoesTecnicas());
}

}  // namespace orvex
