// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <thread>

namespace sieve::ui {

// Lets a command work on a second thread while the window's thread goes on handling events.
// runWhileEventsFlow starts the worker and spins an event loop; window calls made by the worker
// are queued to that loop and block the worker until they have run, so they return only while the
// window's thread is processing events. InputHold meanwhile filters the user's input on the
// window's thread.
void MarshalledWindow::onWindowThread(const std::function<void()>& call) {
  // A blocking queued call to one's own thread would wait for itself for ever.
  if (QThread::currentThread() == context_->thread()) {
    call();
    return;
  }
  // An exception must not cross into Qt's event dispatch: it is carried
  // back and thrown here, on the command's thread.
  std::exception_ptr error;
  // Because the worker waits here, the lambda may capture locals by reference, and error is
  // settled before it is read.
  QMetaObject::invokeMethod(
      context_,
      [&] {
        try {
          call();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void MarshalledWindow::setFieldText(Field field, const std::string& text) {
  onWindowThread([&] { gui_.setFieldText(field, text); });
}

void MarshalledWindow::setOffsetValue(int value) {
  onWindowThread([&] { gui_.setOffsetValue(value); });
}

void MarshalledWindow::setEnabled(Control control, bool enabled) {
  onWindowThread([&] { gui_.setEnabled(control, enabled); });
}

void MarshalledWindow::clearView() {
  onWindowThread([&] { gui_.clearView(); });
}

void MarshalledWindow::refreshView() {
  onWindowThread([&] { gui_.refreshView(); });
}

void MarshalledWindow::redrawView() {
  onWindowThread([&] { gui_.redrawView(); });
}

void MarshalledWindow::setTitle(const ShownText& title) {
  onWindowThread([&] { gui_.setTitle(title); });
}

void MarshalledWindow::showMessage(const ShownText& message) {
  onWindowThread([&] { gui_.showMessage(message); });
}

void MarshalledWindow::showWarning(const ShownText& warning) {
  onWindowThread([&] { gui_.showWarning(warning); });
}

void MarshalledWindow::showNote(const ShownText& note) {
  onWindowThread([&] { gui_.showNote(note); });
}

std::optional<std::string> MarshalledWindow::askForFile(const std::string& initialDir) {
  std::optional<std::string> chosen;
  onWindowThread([&] { chosen = gui_.askForFile(initialDir); });
  return chosen;
}

void runWhileEventsFlow(const std::function<void()>& work) {
  QEventLoop loop;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    // Queued: the loop has begun by the time the window's thread sees it.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The join comes before error is read and before loop is destroyed, as the worker uses both.
  worker.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace sieve::ui

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace sieve::ui {

InputHold::InputHold(QWidget* window, QWidget* open, std::function<void()> escape)
    : window_(window), open_(open), escape_(std::move(escape)) {
  qApp->installEventFilter(this);
}

InputHold::~InputHold() { qApp->removeEventFilter(this); }

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Drop: break;
    default: return false;
  }
  // A key of a QShortcut reaches the shortcut itself, unless the focus
  // widget takes it over first: the window's keys are taken over here.
  auto* w = qobject_cast<QWidget*>(watched);
  // A Shortcut event goes to the QShortcut object, which is no widget, so its parent tells which
  // window it belongs to.
  if (w == nullptr) {
    if (event->type() != QEvent::Shortcut) return false;
    w = qobject_cast<QWidget*>(watched->parent());
  }
  if (w == nullptr || w->window() != window_) return false;  // a box of the command's own
  // Accepting the override makes Qt deliver the key as a plain KeyPress, which comes back through
  // this filter and meets the tests below.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  // Tested before open_, so Esc works with the focus there too.
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    escape_();
    return true;
  }
  // With a null open_ nothing is let through; true swallows the event.
  if (open_ != nullptr && (w == open_ || open_->isAncestorOf(w))) return false;
  return true;
}

}  // namespace sieve::ui
