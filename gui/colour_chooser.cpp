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
    {"Text1", K::textBox, 64, 112, 153, 25, " "},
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

    controls_ = buildControls(this, kRows);
    QWidget* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* bar = static_cast<QScrollBar*>(controls_.value(QString::fromLatin1(kBars[i])));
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
        spin->setObjectName(QString::fromLatin1(kSpins[i]));
        spin->setRange(0, 255);
        spin->setValue(255);
        spin->setGeometry(224, kSpinTop[i], 57, 21);
        spin->setAccessibleName(component + QStringLiteral(", de 0 à 255"));
        controls_.insert(spin->objectName(), spin);
        static_cast<QLabel*>(controls_.value(QString::fromLatin1(kCaptions[i])))->setBuddy(bar);

        connect(bar, &QScrollBar::valueChanged, this, [this, spin](int value) {
            const QSignalBlocker quiet(spin);
            spin->setValue(value);
            couleur();
        });
        connect(spin, &QSpinBox::valueChanged, bar, &QScrollBar::setValue);
        if (previous)
            setTabOrder(previous, bar);
        setTabOrder(bar, spin);
        previous = spin;
    }
    auto* preview = static_cast<QLineEdit*>(controls_.value(QStringLiteral("Text1")));
    preview->setAccessibleName(QStringLiteral("Aperçu de la couleur"));
    auto* code = static_cast<QLineEdit*>(controls_.value(QStringLiteral("Text2")));
    code->setAccessibleName(QStringLiteral("Code hexadécimal de la couleur"));
    code->setAccessibleDescription(QStringLiteral("Six chiffres hexadécimaux : rouge, vert, bleu."));
    code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,6}")), code));
    code->setMaxLength(6);
    static_cast<QLabel*>(controls_.value(QStringLiteral("Label4")))->setBuddy(code);
    connect(code, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() != 6)
            return;
        const uint rgb = text.toUInt(nullptr, 16);
        const int values[] = {int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)};
        // All three move quietly and the colour is mixed once: a half-set colour would be
        // sent, and written back over the code being typed.
        bool moved = false;
        for (int i = 0; i < 3; ++i) {
            auto* bar = static_cast<QScrollBar*>(controls_.value(QString::fromLatin1(kBars[i])));
            auto* spin = static_cast<QSpinBox*>(controls_.value(QString::fromLatin1(kSpins[i])));
            if (bar->value() == values[i])
                continue;
            const QSignalBlocker quietBar(bar);
            const QSignalBlocker quietSpin(spin);
            bar->setValue(values[i]);
            spin->setValue(values[i]);
            moved = true;
        }
        if (moved)
            couleur();
    });
    setTabOrder(previous, preview);
    setTabOrder(preview, code);
    setTabOrder(code, controls_.value(QStringLiteral("fin")));
    connect(static_cast<QPushButton*>(controls_.value(QStringLiteral("fin"))), &QPushButton::clicked, this,
            &QWidget::close);
    controls_.value(QStringLiteral("HScrollr"))->setFocus();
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
    auto value = [this](const char* name) {
        return static_cast<QScrollBar*>(controls_.value(QString::fromLatin1(name)))->value();
    };
    const int red = value("HScrollr");
    const int green = value("HScrollv");
    const int blue = value("HScrollb");
    const QColor colour(red, green, blue);

    auto* preview = static_cast<QLineEdit*>(controls_.value(QStringLiteral("Text1")));
    QPalette palette = preview->palette();
    palette.setColor(QPalette::Base, colour);
    preview->setPalette(palette);

    const QString text = colourText(red, green, blue);
    // A code being typed keeps its own letter case and cursor.
    auto* code = static_cast<QLineEdit*>(controls_.value(QStringLiteral("Text2")));
    if (code->text().toUpper() != text)
        code->setText(text);
    emit colourMixed(colour, text);
    static_cast<QLabel*>(controls_.value(QStringLiteral("Label3")))->setText(text);
}

} // namespace gui
