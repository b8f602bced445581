/*
 * Builds the shared data module's images at run time by painting 16x16 pixmaps: menu images
 * indexed by TMenuImage, their disabled forms, and list images indexed by TListImage, plus a
 * 225x425 logo. The constructor fills MenuImages first because DisabledMenu is derived from it,
 * then fills ListImages, and finally sets the SQL highlighter's dialect. Image gives
 * bounds-checked access to any of these vectors. Other code reaches the module through the global
 * dmWizard pointer, which starts out null.
 */
#include "duWizard.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

TdmWizard* dmWizard = nullptr;

namespace {

constexpr int IconSize = 16;

// The pixmap is filled transparent so that pixels no drawing touches show whatever lies behind the
// icon.
QPixmap NewIcon() {
  QPixmap pm(IconSize, IconSize);
  pm.fill(Qt::transparent);
  return pm;
}

QIcon DatabaseIcon() {
  QPixmap pm = NewIcon();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(40, 60, 120));
  p.setBrush(QColor(120, 150, 220));
  // Half-pixel coordinates centre the antialiased one-pixel strokes on pixel rows, so the edges
  // stay sharp.
  p.drawRect(QRectF(2.5, 3.5, 11, 10));
  p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
  // Angles are in sixteenths of a degree, with 0 at three o'clock and positive spans turning
  // counter-clockwise, so a start of 180 with a span of 180 draws the lower half of each disc as
  // its front edge.
  p.drawArc(QRectF(2.5, 6.5, 11, 4), 180 * 16, 180 * 16);
  p.drawArc(QRectF(2.5, 11.5, 11, 4), 180 * 16, 180 * 16);
  return QIcon(pm);
}

// The same drawing serves both the table and the view list images, differing only in header and
// body colours.
QIcon GridIcon(const QColor& head, const QColor& body) {
  QPixmap pm = NewIcon();
  QPainter p(&pm);
  p.setPen(Qt::darkGray);
  p.setBrush(body);
  p.drawRect(1, 2, 13, 11);
  p.fillRect(2, 3, 12, 3, head);
  p.drawLine(1, 9, 14, 9);
  p.drawLine(6, 6, 6, 13);
  return QIcon(pm);
}

QIcon QueryIcon() {
  QPixmap pm = NewIcon();
  QPainter p(&pm);
  p.setPen(Qt::darkGray);
  p.setBrush(QColor(255, 255, 230));
  p.drawRect(2, 1, 11, 14);
  p.setPen(QColor(0, 0, 160));
  for (int y = 4; y <= 12; y += 3) p.drawLine(4, y, 11, y);
  return QIcon(pm);
}

// An index outside the handled cases gives a blank transparent icon.
QIcon MenuIcon(int index) {
  QPixmap pm = NewIcon();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case miiPreferences:
      p.setPen(QPen(QColor(70, 70, 70), 2));
      p.setBrush(QColor(200, 200, 200));
      p.drawEllipse(QRectF(3, 3, 10, 10));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      break;
    case miiAddQuery:
    case miiRenameQuery:
    case miiDeleteQuery: {
      p.setPen(Qt::darkGray);
      p.setBrush(QColor(255, 255, 230));
      p.drawRect(1, 1, 10, 13);
      // Green marks add, blue marks rename and red marks delete, and the same test then chooses
      // the shape of the mark.
      QColor mark = index == miiAddQuery ? QColor(0, 150, 0) : index == miiRenameQuery ? QColor(0, 0, 200) : QColor(200, 0, 0);
      p.setPen(QPen(mark, 2));
      if (index == miiAddQuery) {
        p.drawLine(12, 8, 12, 15);
        p.drawLine(9, 11, 15, 11);
      } else if (index == miiRenameQuery) {
        p.drawLine(8, 14, 15, 7);
      } else {
        p.drawLine(9, 8, 15, 14);
        p.drawLine(15, 8, 9, 14);
      }
      break;
    }
    case miiClear:
      p.setPen(QPen(QColor(150, 90, 30), 2));
      p.drawLine(4, 12, 12, 2);
      p.setBrush(QColor(230, 200, 80));
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF({QPointF(1, 15), QPointF(4, 10), QPointF(8, 13), QPointF(6, 15)}));
      break;
    case miiLoad:
      p.setPen(Qt::darkGray);
      p.setBrush(QColor(240, 200, 90));
      p.drawRect(1, 4, 14, 10);
      p.drawRect(1, 2, 6, 2);
      break;
    case miiSave:
      p.setPen(Qt::darkGray);
      p.setBrush(QColor(60, 90, 170));
      p.drawRect(1, 1, 14, 14);
      p.setBrush(Qt::white);
      p.drawRect(4, 1, 8, 5);
      p.drawRect(3, 9, 10, 6);
      break;
  }
  return QIcon(pm);
}

// Asks Qt for the icon's greyed Disabled-mode pixmap; the new icon holds only that pixmap, so it
// looks greyed in every mode.
QIcon Disabled(const QIcon& icon) {
  QPixmap pm = icon.pixmap(IconSize, IconSize, QIcon::Disabled);
  return QIcon(pm);
}

}  // namespace

TdmWizard::TdmWizard(QObject* Parent) : QObject(Parent), synSQL(new TSynSQLSyn(this)) {
  // The enum values from miiPreferences to miiSave are consecutive, so each image's vector index
  // equals its TMenuImage value.
  for (int i = miiPreferences; i <= miiSave; ++i) MenuImages.push_back(MenuIcon(i));
  for (const QIcon& icon : MenuImages) DisabledMenu.push_back(Disabled(icon));
  // The order must match TListImage: database, table, query, view.
  ListImages = {DatabaseIcon(), GridIcon(QColor(90, 120, 200), Qt::white), QueryIcon(),
                GridIcon(QColor(90, 170, 90), QColor(240, 250, 240))};
  // Runs after the initialiser list has created synSQL, which it configures.
  DataModuleCreate();
}

void TdmWizard::DataModuleCreate() { synSQL->SetSQLDialect(sqlPostgres); }

// A negative or too-large index gives a null QIcon rather than reading past the vector.
QIcon TdmWizard::Image(const std::vector<QIcon>& List, int Index) {
  if (Index < 0 || Index >= static_cast<int>(List.size())) return QIcon();
  return List[static_cast<std::size_t>(Index)];
}

QPixmap TdmWizard::Logo() {
  QPixmap pm(225, 425);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 425);
  g.setColorAt(0, QColor(20, 50, 110));
  g.setColorAt(1, QColor(70, 140, 200));
  // The gradient covers the whole pixmap, so its uninitialised pixels never show.
  p.fillRect(pm.rect(), g);
  // Stacked discs of a database and arrows leaving it: data going out.
  p.setPen(QPen(QColor(230, 240, 255), 2));
  // The white fill at alpha 40 lets the gradient show through the discs.
  p.setBrush(QColor(255, 255, 255, 40));
  for (int i = 0; i < 3; ++i) {
    // Discs 34 pixels apart and 36 tall overlap by two pixels; the side lines at 402 and 403 join
    // the middle of the top disc (110+18=128) to the middle of the bottom one (178+18=196).
    QRectF r(50, 110 + i * 34, 125, 36);
    p.drawEllipse(r);
  }
  p.drawLine(QPointF(50, 128), QPointF(50, 196));
  p.drawLine(QPointF(175, 128), QPointF(175, 196));
  p.setPen(QPen(QColor(255, 200, 80), 4));
  for (int i = 0; i < 3; ++i) {
    // Each arrow is 10 pixels further right and 22 lower than the one before; its head is two
    // strokes going back 10 pixels and 7 up or down from the tip.
    int y = 250 + i * 22;
    p.drawLine(70 + i * 10, y, 150 + i * 10, y);
    p.drawLine(150 + i * 10, y, 140 + i * 10, y - 7);
    p.drawLine(150 + i * 10, y, 140 + i * 10, y + 7);
  }
  QFont f("lucida");
  // The pixel size keeps the text's size fixed within the fixed-size picture, whatever the
  // screen's resolution.
  f.setPixelSize(26);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 330, 225, 34), Qt::AlignCenter, "Norvale");
  p.drawText(QRect(0, 362, 225, 34), Qt::AlignCenter, "Vantory");
  return pm;
}
