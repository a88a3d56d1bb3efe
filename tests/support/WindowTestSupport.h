#pragma once
// Helpers of the window tests (offscreen platform): a window's picture kept for a look by eye,
// the pixels of a colour inside a part of it, and a modal dialog answered by the test.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// The window's picture, saved as build/screenshots/<name>.png.
inline QImage SaveShot(QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    const QString dir = QString(VELKARO_BINARY_DIR) + "/screenshots/";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + name + ".png")) << name.toStdString();
    return shot;
}

// Pixels inside r (in the picture's coordinates) whose colour matches.
inline int PixelsIn(const QImage& img, const QRect& r, const std::function<bool(QColor)>& match) {
    int n = 0;
    for (int y = std::max(r.top(), 0); y <= r.bottom() && y < img.height(); ++y)
        for (int x = std::max(r.left(), 0); x <= r.right() && x < img.width(); ++x)
            if (match(img.pixelColor(x, y))) ++n;
    return n;
}

// Calls act with the first modal dialog of type D that is shown (exec() from the window, as the
// program opens it); act must close it (click "Ok" or "Storno"). Any modal window still open
// boundMs after it was shown, the one act was given or another, fails the test and is closed,
// so that a test never waits for ever.
template <typename D>
class OnModal {
public:
    explicit OnModal(std::function<void(D&)> act, int boundMs = 30000) : act_(std::move(act)), boundMs_(boundMs) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }
    int met = 0;  // how often a dialog was met

private:
    void tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (w != open_) {
            open_ = w;
            shown_.start();
        }
        if (!w || !w->isVisible()) return;
        if (met == 0) {
            if (auto* d = qobject_cast<D*>(w)) {
                ++met;
                act_(*d);
                return;
            }
        }
        if (shown_.elapsed() < boundMs_) return;
        ADD_FAILURE() << "a modal " << w->metaObject()->className() << " (" << w->objectName().toStdString()
                      << ") was left open";
        if (auto* dlg = qobject_cast<QDialog*>(w)) dlg->reject();
        else w->close();
    }

    QTimer timer_;
    std::function<void(D&)> act_;
    int boundMs_;
    QPointer<QWidget> open_;
    QElapsedTimer shown_;
};

}  // namespace testsupport
