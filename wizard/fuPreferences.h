// The preferences dialog: edits the user's preferences (confirmations, database listing, export
// source, views, the nine default display formats of new items and the text of a new query).
#pragma once
#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TRadioGroup;
class TSynMemo;
class TTbExportPreferences;

class TfmPreferences : public QDialog {
  Q_OBJECT
public:
  explicit TfmPreferences(QWidget* Parent = nullptr);

  QTabWidget* pcPreferences;
  QWidget* tshGeneral;
  QWidget* tshFormats;
  QWidget* tsDefaultQuery;
  QCheckBox* chOnExit;
  QCheckBox* chShowDatabases;
  TRadioGroup* rgExportSource;
  QCheckBox* chExportViews;
  QLineEdit* edIntegerFormat;
  QLineEdit* edFloatFormat;
  QLineEdit* edDateFormat;
  QLineEdit* edTimeFormat;
  QLineEdit* edDateTimeFormat;
  QLineEdit* edCurrencyFormat;
  QLineEdit* edBooleanTrue;
  QLineEdit* edBooleanFalse;
  QLineEdit* edNullString;
  TSynMemo* memDefaultQuery;
  QPushButton* bOk;
  QPushButton* bCancel;

  std::string HelpKeyword;

  // Shows the controls' values of Prefs.
  void LoadFrom(const TTbExportPreferences& Prefs);
  // Stores the controls' values in Prefs (the order and rules of OK).
  void StoreTo(TTbExportPreferences& Prefs) const;

  void FormCreate();
  void FormShow();

protected:
  void showEvent(QShowEvent* Event) override;

};

// Shows the dialog for Prefs. True when the user pressed OK, after the values were stored in Prefs;
// False on Cancel, with Prefs untouched. Does not write the settings file.
bool EditPreferences(TTbExportPreferences& Prefs, QWidget* Parent = nullptr);
