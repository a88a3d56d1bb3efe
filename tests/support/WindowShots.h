#pragma once
// Window tests under the offscreen platform: a window's picture kept in build/screenshots to be
// looked at, and a modal dialog acted on as soon as it shows, with a bound: a dialog the driver
// leaves open is closed after the bound and the test fails instead of waiting for ever.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// The window's picture saved as <build>/screenshots/<name>.png.
inline QImage SaveShot(QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    const QString dir = QString(VELKARO_BINARY_DIR) + "/screenshots/";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + name + ".png")) << name.toStdString();
    return shot;
}

// Calls act with the modal dialog of type D once one is shown; act closes it (or leaves it to
// the bound, which fails the test).
template <typename D>
class OnModal {
public:
    explicit OnModal(std::function<void(D&)> act, int boundMs = 60000) : act_(std::move(act)), bound_(boundMs) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) {
                acted_ = false;  // the next dialog is acted on again
                return;
            }
            if (!acted_) {
                acted_ = true;
                ++met;
                shown_.start();
                act_(*d);
            } else if (shown_.elapsed() > bound_) {
                ADD_FAILURE() << "a modal dialog stayed open";
                d->reject();
            }
        });
        timer_.start();
    }
    int met = 0;  // how often a dialog was met

private:
    QTimer timer_;
    std::function<void(D&)> act_;
    int bound_;
    bool acted_ = false;
    QElapsedTimer shown_;
};

}  // namespace testsupport
