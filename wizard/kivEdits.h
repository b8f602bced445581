// Edit controls of the wizard's own kit: a one-line edit with a small button at its right end
// (TkivCustomComboEdit), the directory edit built on it (TkivDirectoryEdit), and GetSelCount for the
// lists.
#pragma once
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractItemView;
class QToolButton;

// Letter case of the text typed into an edit.
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TkivCustomComboEdit : public QWidget {
  Q_OBJECT
public:
  explicit TkivCustomComboEdit(QWidget* Owner = nullptr);
  ~TkivCustomComboEdit() override;

  // The three children (owned by the control).
  QLineEdit* Edit() const { return edit_; }
  QFrame* Bevel() const { return bevel_; }
  QToolButton* Button() const { return button_; }

  Qt::Alignment Alignment() const;
  void SetAlignment(Qt::Alignment Value);
  // Selects the whole text when the edit receives the focus.
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool Value) { autoSelect_ = Value; }
  // The height follows the font: font height + 8.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool Value);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase Value);
  QLineEdit::EchoMode EchoMode() const;
  void SetEchoMode(QLineEdit::EchoMode Value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value) { hideSelection_ = Value; }
  // -1: no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value);
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  QString Text() const { return GetText(); }
  void SetText(const QString& Value);
  QString ButtonCaption() const;
  void SetButtonCaption(const QString& Value);
  bool ButtonTransparent() const;
  void SetButtonTransparent(bool Value);
  QIcon Glyph() const { return glyph_; }
  void SetGlyph(const QIcon& Value);

  // The button's operation: emits ButtonClicked (the OnButtonClick event).
  virtual void ButtonClick();

  // Places the children after a size change.
  void LayoutChildren();
  // Height := font height + 8 when AutoSize is set (left, top and width are kept).
  void AdjustHeight();

  static constexpr int BevelWidth = 18;
  static constexpr int ButtonWidth = 16;

signals:
  // The edit's text changed (OnChange).
  void Change();
  // Return was pressed in the edit (OnReturnPressed).
  void ReturnPressed();
  // The button was pressed (OnButtonClick).
  void ButtonClicked();

protected:
  virtual QString GetText() const;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QLineEdit* edit_;
  QFrame* bevel_;
  QToolButton* button_;
  QIcon glyph_;
  bool autoSelect_ = true;
  bool autoSize_ = true;
  bool hideSelection_ = true;
  int maxLength_ = -1;
  TEditCharCase charCase_ = ecNormal;
};

// A directory edit: the button opens the platform's directory chooser and writes the chosen folder
// into the edit.
class TkivDirectoryEdit : public TkivCustomComboEdit {
  Q_OBJECT
public:
  explicit TkivDirectoryEdit(QWidget* Owner = nullptr);

  QString DialogCaption = "Select directory";
  QString Root = "/";
  bool ShowHidden = false;

  // Shows the chooser; a confirmed folder becomes the text.
  void ButtonClick() override;

  // The chooser: true and the folder when the user confirms one. Tests (and programs without a user)
  // may put their own in place; an empty one restores the platform's dialog. Returns the one in place.
  using TDirectoryChooser = std::function<bool(QWidget* Parent, const QString& Caption, const QString& Root,
                                               const QString& Start, bool ShowHidden, QString& Folder)>;
  static TDirectoryChooser SetDirectoryChooser(TDirectoryChooser Chooser);

  // The button's folder glyph, 16 x 13 pixels.
  static QIcon FolderGlyph();
};

// The number of selected items of a list; 0 for none, and 1 instead of 0 when the list has a current
// item.
int GetSelCount(const QAbstractItemView* ListView);
