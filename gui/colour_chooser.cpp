#include "gui/colour_chooser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>

namespace gui {

namespace {

using K = ControlKind;

// Label3 lies below the client area: the colour text it receives is the same one the
// main window keeps.
// clang-format off
constexpr ControlRow kRows[] = {
    {"Rouge", K::label, 8, 32, 49, 17, "&Rouge", kNormal, 0x0000FF},
    {"HScrollr", K::scrollBar, 64, 24, 153, 25},
    {"Label1", K::label, 24, 56, 33, 17, "&Vert", kNormal, 0x0000FF},
    {"HScrollv", K::scrollBar, 64, 48, 153, 25},
    {"Label2", K::label, 24, 80, 33, 17, "&Bleu", kNormal, 0x0000FF},
    {"HScrollb", K::scrollBar, 64, 72, 153, 33},
    // A preview: shown, never typed in, so the keyboard passes it by.
    {"Text1", K::textBox, 64, 112, 153, 25, " ", kReadOnly},
    {"Label4", K::label, 224, 104, 57, 13, "&Code", kNormal, 0x0000FF},
    {"Text2", K::textBox, 224, 118, 57, 21, "FFFFFF"},
    {"fin", K::pushButton, 64, 144, 153, 41, "&Fin choix couleur"},
    {"Label3", K::label, 80, 272, 105, 25, "Label3"},
};
// clang-format on

const char* const kBars[] = {"HScrollr", "HScrollv", "HScrollb"};
const char* const kSpins[] = {"Spinr", "Spinv", "Spinb"};
const char* const kComponentNames[] = {"Rouge", "Vert", "Bleu"};
const char* const kCaptions[] = {"Rouge", "Label1", "Label2"};
constexpr int kSpinTop[] = {26, 50, 78};

} // namespace

ColourChooser::ColourChooser(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Arrière plan"));
    setFont(formFont());
    setPalette(formPalette());
    setFixedSize(292, 217);

    const ControlMap controls = buildControls(this, kRows);
    preview_ = static_cast<QLineEdit*>(controls.value(QStringLiteral("Text1")));
    code_ = static_cast<QLineEdit*>(controls.value(QStringLiteral("Text2")));
    colourLabel_ = static_cast<QLabel*>(controls.value(QStringLiteral("Label3")));
    auto* finish = static_cast<QPushButton*>(controls.value(QStringLiteral("fin")));
    QWidget* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        bars_[i] = static_cast<QScrollBar*>(controls.value(QString::fromLatin1(kBars[i])));
        static_cast<QLabel*>(controls.value(QString::fromLatin1(kCaptions[i])))->setBuddy(bars_[i]);
        setUpComponent(i);
        if (previous)
            setTabOrder(previous, bars_[i]);
        setTabOrder(bars_[i], spins_[i]);
        previous = spins_[i];
    }
    preview_->setAccessibleName(QStringLiteral("Aperçu de la couleur"));
    setUpCode();
    static_cast<QLabel*>(controls.value(QStringLiteral("Label4")))->setBuddy(code_);
    setTabOrder(previous, code_);
    setTabOrder(code_, finish);
    connect(finish, &QPushButton::clicked, this, &QWidget::close);
    bars_[0]->setFocus();
}

void ColourChooser::setUpComponent(int i)
{
    QScrollBar* bar = bars_[i];
    bar->setRange(0, 255);
    bar->setValue(255);
    bar->setSingleStep(1);
    bar->setPageStep(64);
    // The colour follows the thumb while it is dragged.
    bar->setTracking(true);
    // Left and Page Down lower the value, as the thumb moves; a scroll bar's default
    // turns the arrow keys round.
    bar->setInvertedControls(false);
    bar->setFocusPolicy(Qt::StrongFocus);
    const QString component = QString::fromLatin1(kComponentNames[i]);
    bar->setAccessibleName(component);

    // The component's value, shown and typed.
    auto* spin = new QSpinBox(this);
    spins_[i] = spin;
    spin->setObjectName(QString::fromLatin1(kSpins[i]));
    spin->setRange(0, 255);
    spin->setValue(255);
    spin->setGeometry(224, kSpinTop[i], 57, 21);
    spin->setAccessibleName(component + QStringLiteral(", de 0 à 255"));
    connect(bar, &QScrollBar::valueChanged, this, [this, spin](int value) {
        const QSignalBlocker quiet(spin);
        spin->setValue(value);
        couleur();
    });
    connect(spin, &QSpinBox::valueChanged, bar, &QScrollBar::setValue);
}

void ColourChooser::setUpCode()
{
    code_->setAccessibleName(QStringLiteral("Code hexadécimal de la couleur"));
    code_->setAccessibleDescription(QStringLiteral("Six chiffres hexadécimaux : rouge, vert, bleu."));
    code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,6}")), code_));
    code_->setMaxLength(6);
    connect(code_, &QLineEdit::textEdited, this, &ColourChooser::codeTyped);
}

void ColourChooser::codeTyped(const QString& text)
{
    if (text.size() != 6)
        return;
    const uint rgb = text.toUInt(nullptr, 16);
    const int values[] = {int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
    // All three move quietly and the colour is mixed once: a half-set colour would be
    // sent, and written back over the code being typed.
    bool moved = false;
    for (int i = 0; i < 3; ++i) {
        if (bars_[i]->value() == values[i])
            continue;
        const QSignalBlocker quietBar(bars_[i]);
        const QSignalBlocker quietSpin(spins_[i]);
        bars_[i]->setValue(values[i]);
        spins_[i]->setValue(values[i]);
        moved = true;
    }
    if (moved)
        couleur();
}

QString ColourChooser::colourText(int red, int green, int blue)
{
    QString text;
    for (const int value : {red, green, blue})
        text += QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

void ColourChooser::couleur()
{
    const int red = bars_[0]->value();
    const int green = bars_[1]->value();
    const int blue = bars_[2]->value();
    const QColor colour(red, green, blue);

    QPalette palette = preview_->palette();
    palette.setColor(QPalette::Base, colour);
    preview_->setPalette(palette);

    const QString text = colourText(red, green, blue);
    // A code being typed keeps its own letter case and cursor.
    if (code_->text().toUpper() != text)
        code_->setText(text);
    emit colourMixed(colour, text);
    colourLabel_->setText(text);
}

} // namespace gui
