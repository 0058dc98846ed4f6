// The repair window's controls as the Qt floor makes them: bare Qt widgets at the described
// places, with the described captions, the list with korlfix's list settings.
#pragma once

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <stdexcept>

#include "bench/qt/floor_frame.h"

// Makes the described controls in Window, in the description's order, which is their tab
// order, with Items in the list; returns the first of them.
inline QWidget& MakeTheRepairWindowsControls(QWidget& Window, const QStringList& Items) {
  QWidget* First = nullptr;
  for (const TControlDescription& Control : Form1Description.Controls) {
    QWidget* Made = nullptr;
    switch (Control.Kind) {
      case ckButton:
        Made = new QPushButton(FloorText(Control.Caption), &Window);
        break;
      case ckListBox: {
        auto* List = new QListWidget(&Window);
        List->setSelectionMode(QAbstractItemView::SingleSelection);
        List->setUniformItemSizes(true);
        List->addItems(Items);
        Made = List;
        break;
      }
    }
    Made->setGeometry(Control.Left, Control.Top, Control.Width, Control.Height);
    if (!First) First = Made;
  }
  if (!First) throw std::logic_error("the repair window has no controls");
  return *First;
}

// Window made as korlfix makes its window, with its controls and the slot names given on the
// command line in its list; returns the first control, first in tab order.
inline QWidget& MakeTheBareRepairWindow(QWidget& Window, int argc, char** argv) {
  MakeLikeTheRepairWindow(Window);
  Window.setForegroundRole(QPalette::WindowText);
  QFont Font = QApplication::font();
  Font.setPointSize(FontPointSize(Form1Description.Font, Form1Description.PixelsPerInch));
  Window.setFont(Font);
  QStringList Items;
  for (int i = 1; i < argc; ++i) Items.append(QString::fromLocal8Bit(argv[i]));
  return MakeTheRepairWindowsControls(Window, Items);
}
