// The row of bitmap buttons at the top of the search window: "main",
// "advanced", "simple", "surprise", "help", side by side 2 pixels apart.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

class BitmapButton : public QWidget {
public:
    using Click = std::function<void(Qt::KeyboardModifiers)>;
    BitmapButton(int id, const QPixmap& pixmap, Click click, QWidget* parent);
    QSize sizeHint() const override { return pixmap_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap pixmap_;
    Click click_;
};

class BitmapRow : public QWidget {
public:
    enum Button { kMain, kAdvanced, kSimple, kSurprise, kHelp, kButtons };
    using Click = std::function<void(Button, Qt::KeyboardModifiers)>;

    // Loads the bitmaps from the installation directory; a bitmap that is
    // missing leaves its place out. The row takes the size of its buttons.
    BitmapRow(Click click, QWidget* parent);
};
