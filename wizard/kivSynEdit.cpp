#include "kivSynEdit.h"

#include <QPainter>
#include <QSet>

namespace {

const QSet<QString>& StandardKeywords() {
  // The set is filled once, on the first call, and shared afterwards.
  static const QSet<QString> words = [] {
    QSet<QString> s;
    for (const char* w :
         {"ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BEGIN", "BETWEEN", "BY", "CASE", "CAST", "CHECK",
          "COLUMN", "COMMIT", "CONSTRAINT", "CREATE", "CROSS", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP",
          "ELSE", "END", "EXCEPT", "EXISTS", "FALSE", "FOREIGN", "FROM", "FULL", "GRANT", "GROUP", "HAVING", "IN",
          "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "NOT", "NULL", "ON",
          "OR", "ORDER", "OUTER", "PRIMARY", "REFERENCES", "RIGHT", "ROLLBACK", "SELECT", "SET", "TABLE", "THEN",
          "TRUE", "UNION", "UNIQUE", "UPDATE", "USING", "VALUES", "VIEW", "WHEN", "WHERE", "WITH", "WORK"})
      s.insert(QString::fromLatin1(w));
    return s;
  }();
  return words;
}

const QSet<QString>& PostgresKeywords() {
  static const QSet<QString> words = [] {
    QSet<QString> s;
    for (const char* w : {"ANALYZE", "ARRAY", "BOTH", "COPY", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
                          "CURRENT_USER", "FETCH", "FOR", "ILIKE", "LATERAL", "LIMIT", "NATURAL", "NOTNULL",
                          "OFFSET", "ONLY", "OVERLAPS", "RETURNING", "SCHEMA", "SEQUENCE", "SIMILAR", "TRUNCATE",
                          "USER", "VACUUM", "VERBOSE", "WINDOW"})
      s.insert(QString::fromLatin1(w));
    return s;
  }();
  return words;
}

}  // namespace

TSynSQLSyn::TSynSQLSyn(QObject* Parent) : QObject(Parent) {
  KeywordFormat.setFontWeight(QFont::Bold);
  KeywordFormat.setForeground(QColor(0, 0, 128));
  StringFormat.setForeground(QColor(0, 0, 255));
  CommentFormat.setForeground(QColor(0, 128, 0));
  CommentFormat.setFontItalic(true);
  NumberFormat.setForeground(QColor(128, 0, 0));
}

bool TSynSQLSyn::IsKeyword(const QString& Word) const {
  // Words are compared in upper case, so "select" and "Select" both match; the Postgres words
  // count only with the sqlPostgres dialect.
  QString upper = Word.toUpper();
  if (StandardKeywords().contains(upper)) return true;
  return dialect_ == sqlPostgres && PostgresKeywords().contains(upper);
}

TSynSQLHighlighter::TSynSQLHighlighter(QTextDocument* Document, const TSynSQLSyn* Syn)
    : QSyntaxHighlighter(Document), syn_(Syn) {}

// Block states: 0 plain, 1 inside a /* comment */ that goes on.
void TSynSQLHighlighter::highlightBlock(const QString& Text) {
  const int n = static_cast<int>(Text.size());
  int i = 0;
  setCurrentBlockState(0);
  if (previousBlockState() == 1) {
    int end = Text.indexOf(QLatin1String("*/"));
    if (end < 0) {
      setFormat(0, n, syn_->CommentFormat);
      setCurrentBlockState(1);
      return;
    }
    setFormat(0, end + 2, syn_->CommentFormat);
    i = end + 2;
  }
  while (i < n) {
    QChar c = Text[i];
    // A "--" comment runs to the end of the line and ends the scan.
    if (c == '-' && i + 1 < n && Text[i + 1] == '-') {
      setFormat(i, n - i, syn_->CommentFormat);
      return;
    }
    if (c == '/' && i + 1 < n && Text[i + 1] == '*') {
      int end = Text.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) {
        setFormat(i, n - i, syn_->CommentFormat);
        setCurrentBlockState(1);
        return;
      }
      setFormat(i, end + 2 - i, syn_->CommentFormat);
      i = end + 2;
      continue;
    }
    // Inside a string a doubled quote is an escaped quote: in 'it''s' the scan skips the pair and
    // stops at the last quote. A string left open is coloured only to the end of its line; no
    // state carries it to the next line.
    if (c == '\'') {
      int j = i + 1;
      while (j < n) {
        if (Text[j] == '\'') {
          if (j + 1 < n && Text[j + 1] == '\'') { j += 2; continue; }
          break;
        }
        ++j;
      }
      int end = j < n ? j + 1 : n;
      setFormat(i, end - i, syn_->StringFormat);
      i = end;
      continue;
    }
    // A number is a run of digits and dots, so "1.5" and also "1.2.3" are coloured as one number.
    if (c.isDigit()) {
      int j = i;
      while (j < n && (Text[j].isDigit() || Text[j] == '.')) ++j;
      setFormat(i, j - i, syn_->NumberFormat);
      i = j;
      continue;
    }
    // A word starts with a letter or underscore and goes on with letters, digits, "_" or "$";
    // digits inside a word are therefore never coloured as numbers.
    if (c.isLetter() || c == '_') {
      int j = i;
      while (j < n && (Text[j].isLetterOrNumber() || Text[j] == '_' || Text[j] == '$')) ++j;
      if (syn_->IsKeyword(Text.mid(i, j - i))) setFormat(i, j - i, syn_->KeywordFormat);
      i = j;
      continue;
    }
    // Anything else, such as spaces and operators, stays uncoloured.
    ++i;
  }
}

TSynMemo::TSynMemo(QWidget* Parent) : QPlainTextEdit(Parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TSynMemo::SetHighlighter(const TSynSQLSyn* Syn) {
  // Deleting the previous highlighter detaches it from the document before another is made; a null
  // Syn leaves plain text.
  delete highlighter_;
  highlighter_ = nullptr;
  if (Syn) {
    highlighter_ = new TSynSQLHighlighter(document(), Syn);
    QPalette p = palette();
    // The editor's background takes the settings' SpaceBackground.
    p.setColor(QPalette::Base, Syn->SpaceBackground);
    setPalette(p);
  }
}

void TSynMemo::SetCaretAlwaysVisible(bool Value) {
  caretAlwaysVisible_ = Value;
  viewport()->update();
}

TStringList TSynMemo::Lines() const {
  TStringList lines;
  const QString text = toPlainText();
  // An empty editor gives no lines at all.
  if (text.isEmpty()) return lines;
  // For example, "a\nb\n" gives "a" and "b", and "\n" alone gives one empty line.
  QStringList parts = text.split(QLatin1Char('\n'));
  if (parts.size() > 1 && parts.back().isEmpty()) parts.removeLast();  // a final line break ends the last line
  for (const QString& p : parts) lines.Add(p.toStdString());
  return lines;
}

void TSynMemo::SetLines(const TStringList& Lines) {
  QStringList parts;
  for (int i = 0; i < Lines.Count(); ++i) parts << QString::fromStdString(Lines[i]);
  // The lines are joined with "\n" and no final line break.
  setPlainText(parts.join(QLatin1Char('\n')));
}

void TSynMemo::paintEvent(QPaintEvent* Event) {
  QPlainTextEdit::paintEvent(Event);
  // When the editor lacks focus, the caret rectangle is filled with the text colour over the
  // normal painting, so the caret stays visible.
  if (caretAlwaysVisible_ && !hasFocus()) {
    QPainter painter(viewport());
    painter.fillRect(cursorRect(), palette().color(QPalette::Text));
  }
}
