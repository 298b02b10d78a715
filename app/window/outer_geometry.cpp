/*
 * Applies the outer geometry at once, then leaves a keeper, a child of the window so that it goes
 * with it. The keeper watches the widget for its Show, applies the geometry again and moves its
 * watch to the native window. That window's first Expose applies the geometry a last time and
 * deletes the keeper.
 */
#include "app/window/outer_geometry.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace {

void ApplyOuterGeometry(QWidget* window, const QRect& outer) {
  const QMargins frame =
      window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
  // An outer 800x600 with frame margins 8, 31, 8, 8 gives a client area of 784x561; before a
  // native window exists, the margins are zero.
  window->resize(outer.width() - frame.left() - frame.right(),
                 outer.height() - frame.top() - frame.bottom());
  // A top-level window's position is that of its frame.
  window->move(outer.topLeft());
}

// Applies the geometry on the widget's first show and on its window's first
// exposure, then removes itself.
class TOuterGeometryKeeper : public QObject {
 public:
  TOuterGeometryKeeper(QWidget* window, const QRect& outer)
      : QObject(window), window_(window), outer_(outer) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show) {
      ApplyOuterGeometry(window_, outer_);
      window_->removeEventFilter(this);
      if (QWindow* handle = window_->windowHandle()) handle->installEventFilter(this);
    } else if (watched != window_ && event->type() == QEvent::Expose) {
      watched->removeEventFilter(this);
      ApplyOuterGeometry(window_, outer_);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* window_;
  QRect outer_;
};

}  // namespace

void KeepOuterGeometry(QWidget* window, const QRect& outer) {
  ApplyOuterGeometry(window, outer);
  new TOuterGeometryKeeper(window, outer);
}
