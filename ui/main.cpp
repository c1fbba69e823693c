// Sieveline: cuts text files into sessions and writes cleaned copies.
#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  sieve::ui::MainWindow form;
  form.show();
  app.exec();
  return 0;  // every way of closing the window ends the program normally
}
