// Message boxes and the application's error box, the way the wizard's windows use them. A test (or a
// program without a user) can put a handler in place of the real boxes.
#pragma once
#include <exception>
#include <functional>
#include <string>

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Buttons of a message box, combined with "|".
enum TMsgDlgBtn : int { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };

// How a modal window or message box was closed.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Shows a modal message box and returns the pressed button as a modal result (mrCancel when the box
// was closed otherwise).
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, int Buttons, QWidget* Parent = nullptr);

// Answers MessageDlg instead of a real box; an empty handler restores the real boxes. Returns the
// handler that was in place.
using TMessageDlgHandler = std::function<int(const std::string& Msg, TMsgDlgType DlgType, int Buttons)>;
TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler Handler);

// The application's error box for an exception that reached an event handler: the message with a
// "." appended (unless it already ends with one), through MessageDlg as mtError with OK.
void ShowException(const std::exception& E, QWidget* Parent = nullptr);
std::string ExceptionBoxText(const std::string& Message);

// Runs an event handler; an exception that escapes it is shown in the error box and goes no
// further (exceptions must never cross the widget library's event loop).
void HandleEvent(QWidget* Parent, const std::function<void()>& Handler);
