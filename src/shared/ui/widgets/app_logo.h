#pragma once

#include <QWidget>

namespace tpos {

// The application's logo: the Tarvelo mark and word, drawn to fit the given size in logical pixels
// (so it stays sharp at any screen scale). No state, no action.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    AppLogo(int width, int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tpos
