// The SQL editor of the wizard: a plain-text editor with SQL colouring. TSynSQLSyn holds the
// colouring settings that several editors share; each editor colours its own text with them.
#pragma once
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <string>

#include "stringlist.h"

enum TSQLDialect { sqlStandard, sqlPostgres };

class TSynSQLSyn : public QObject {
  Q_OBJECT
public:
  explicit TSynSQLSyn(QObject* Parent = nullptr);

  TSQLDialect SQLDialect() const { return dialect_; }
  void SetSQLDialect(TSQLDialect Dialect) { dialect_ = Dialect; }
  // The open and save dialogs' filter for SQL files.
  QString DefaultFilter = "SQL Files (*.sql)|*.sql";
  QColor SpaceBackground = Qt::white;

  // Whether Word (any case) is a key word of the dialect.
  bool IsKeyword(const QString& Word) const;

  QTextCharFormat KeywordFormat, StringFormat, CommentFormat, NumberFormat;

private:
  TSQLDialect dialect_ = sqlStandard;
};

// Colours one document with the settings of a TSynSQLSyn.
class TSynSQLHighlighter : public QSyntaxHighlighter {
public:
  TSynSQLHighlighter(QTextDocument* Document, const TSynSQLSyn* Syn);

protected:
  void highlightBlock(const QString& Text) override;

private:
  const TSynSQLSyn* syn_;
};

// A multi-line SQL editor; its text travels as lines.
class TSynMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TSynMemo(QWidget* Parent = nullptr);

  // Colours the text with Syn (none: plain text).
  void SetHighlighter(const TSynSQLSyn* Syn);
  // Keeps the caret drawn also when the editor has no focus.
  void SetCaretAlwaysVisible(bool Value);
  bool CaretAlwaysVisible() const { return caretAlwaysVisible_; }

  TStringList Lines() const;
  void SetLines(const TStringList& Lines);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  TSynSQLHighlighter* highlighter_ = nullptr;
  bool caretAlwaysVisible_ = false;
};
