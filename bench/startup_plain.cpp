// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window as plain Qt would write it, to measure the program's start-up
// against: the same frameless window, controls, texts, lists and fonts, with
// stock widgets and nothing of ours (no icon, gradient, accessible names, About
// window or open dialog).
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>

namespace {

// Sizes are in pixels, not points, so that the text keeps its proportion to the fixed pixel
// geometry below whatever the screen's resolution. The style hint steers Qt to a sans serif font
// when the family is not installed.
QFont pixelFont(const QString &family, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *text : list)
        result << QString::fromLatin1(text);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The program's own fonts: Wine's Tahoma, which fontconfig does not find.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"));
    constexpr int bar = 22;
    constexpr int edge = 1;

    // Declared after app, so it is destroyed first, as widgets must be. It deletes its child
    // widgets, which is why none of the pointers below is freed.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillborne"));
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // 678 x 275 pixels: the client area with the caption bar above it and a one-pixel edge all
    // round.
    window.setFixedSize(676 + 2 * edge, 251 + bar + 2 * edge);
    window.setFont(pixelFont(QStringLiteral("Arial"), 11));

    auto *caption = new QLabel(QStringLiteral("Quillborne"), &window);
    caption->setGeometry(edge, edge, 676, bar);
    caption->setFont(pixelFont(QStringLiteral("Tahoma"), 11, QFont::Bold));
    // A label paints no background of its own by default; without this the Highlight role would
    // not show.
    caption->setAutoFillBackground(true);
    caption->setBackgroundRole(QPalette::Highlight);
    caption->setForegroundRole(QPalette::HighlightedText);

    auto *client = new QWidget(&window);
    // Controls are placed relative to this widget, so their coordinates leave out the caption and
    // the edge.
    client->setGeometry(edge, edge + bar, 676, 251);

    const QStringList labels = texts({"Lives:", "Suit:", "Coins:", "Cards:", "Items:"});
    for (int i = 0; i < labels.size(); ++i) {
        auto *label = new QLabel(labels[i], client);
        label->move(0, 8 + 24 * i);
        label->adjustSize();
        label->setEnabled(false);
    }
    // The rows of "Lives:" and "Coins:", the labels 0 and 2: 8 + 24 * 2 = 56.
    for (const int top : {8, 56}) {
        auto *box = new QSpinBox(client);
        box->setGeometry(48, top, 121, 23);
        box->setRange(0, 99);
        box->setEnabled(false);
    }
    const auto list = [client](const QStringList &entries, const QRect &geometry) {
        auto *combo = new QComboBox(client);
        combo->setGeometry(geometry);
        combo->addItems(entries);
        // Has to follow addItems(), which selects the first entry of a list that was empty; -1
        // shows the box blank.
        combo->setCurrentIndex(-1);
        combo->setEnabled(false);
    };
    list(texts({"Mario", "Super Mario", "Fire Suit", "Racoon Suit", "Frog Suit", "Tanooki Suit", "Hammer Suit"}),
         QRect(48, 32, 121, 22));
    for (int card = 0; card < 3; ++card)
        list(texts({"None", "Mushroom", "Flower", "Star"}), QRect(48 + 96 * card, 80, 89, 22));
    const QStringList items = texts({"None", "Mushroom", "Flower", "Leaf", "Frog", "Tanooki", "Hammer Suit", "Cloud",
                                     "P-Wing", "Star", "Anchor", "Hammer", "Whistle", "Music Box"});
    // 28 lists; the last starts at (576, 224) and ends within the 676 x 251 client area.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 7; ++column)
            list(items, QRect(96 * column, 128 + 32 * row, 95, 22));
    }
    const QStringList buttons = texts({"Save", "Load", "Close", "About"});
    for (int i = 0; i < buttons.size(); ++i) {
        auto *button = new QPushButton(buttons[i], client);
        button->setGeometry(568, 8 + 24 * i, 105, 25);
        button->setEnabled(i != 0);
    }

    // Centred because bench_startup watches the pixel at the screen's centre. Moved before show(),
    // so that the first frame already appears there.
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
