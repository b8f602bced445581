/*
 * Provides the message box used across the wizard and the helpers that report exceptions through
 * it. A replaceable handler, kept in a function-local static, takes the box's place whenever one
 * is set, so dialogs can be answered without being shown.
 */
#include "kivDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace {

TMessageDlgHandler& Handler() {
  static TMessageDlgHandler handler;
  return handler;
}

}  // namespace

TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler NewHandler) {
  // The old handler is returned so that a caller can put it back.
  TMessageDlgHandler old = std::move(Handler());
  Handler() = std::move(NewHandler);
  return old;
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, int Buttons, QWidget* Parent) {
  if (Handler()) return Handler()(Msg, DlgType, Buttons);

  QMessageBox box(Parent);
  switch (DlgType) {
    case mtWarning: box.setIcon(QMessageBox::Warning); box.setWindowTitle("Warning"); break;
    case mtError: box.setIcon(QMessageBox::Critical); box.setWindowTitle("Error"); break;
    case mtInformation: box.setIcon(QMessageBox::Information); box.setWindowTitle("Information"); break;
    case mtConfirmation: box.setIcon(QMessageBox::Question); box.setWindowTitle("Confirm"); break;
  }
  box.setText(QString::fromStdString(Msg));
  struct Map { int btn; QMessageBox::StandardButton std; int result; };
  const Map maps[] = {{mbYes, QMessageBox::Yes, mrYes},
                      {mbNo, QMessageBox::No, mrNo},
                      {mbOK, QMessageBox::Ok, mrOk},
                      {mbCancel, QMessageBox::Cancel, mrCancel}};
  QMessageBox::StandardButtons std = QMessageBox::NoButton;
  for (const Map& m : maps)
    if (Buttons & m.btn) std |= m.std;
  // If no known button is requested, the box still offers OK.
  if (std == QMessageBox::NoButton) std = QMessageBox::Ok;
  box.setStandardButtons(std);
  // The first requested button in the order Yes, No, OK, Cancel becomes the default: mbYes | mbNo
  // defaults to Yes.
  for (const Map& m : maps)
    if (Buttons & m.btn) {
      box.setDefaultButton(m.std);
      break;
    }
  int pressed = box.exec();
  for (const Map& m : maps)
    if (pressed == m.std) return m.result;
  // A result that matches no requested button reads as Cancel.
  return mrCancel;
}

std::string ExceptionBoxText(const std::string& Message) {
  // Example: Failed becomes Failed., and a message already ending in a period is kept as it is.
  if (!Message.empty() && Message.back() == '.') return Message;
  return Message + ".";
}

void ShowException(const std::exception& E, QWidget* Parent) {
  MessageDlg(ExceptionBoxText(E.what()), mtError, mbOK, Parent);
}

void HandleEvent(QWidget* Parent, const std::function<void()>& EventHandler) {
  // Only std::exception is caught and shown; anything else thrown propagates to the caller.
  try {
    EventHandler();
  } catch (const std::exception& e) {
    ShowException(e, Parent);
  }
}
