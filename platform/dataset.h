// The data set and field interface that the export loop reads rows through,
// and an in-memory data set.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "exceptions.h"

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};
const char* FieldTypeName(TFieldType t);  // "ftString", ...

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class EDatabaseError : public Exception { using Exception::Exception; };

class TDataSet;

// One column of a data set: its metadata, and the current row's value through its data set.
class TField {
public:
  TField(TDataSet& owner, int index) : owner_(&owner), index_(index) {}
  std::string FieldName;
  TFieldType DataType = ftUnknown;
  int Size = 0;               // declared size (characters of a sized string), 0 when none
  std::string SQLType;        // the source column's own SQL type ("character varying(20)"), empty when unknown
  // The source table computes the column: a generated column (its INSERTs leave it out), or an
  // identity column GENERATED ALWAYS (an INSERT gives it a value only with OVERRIDING SYSTEM VALUE).
  bool Generated = false;
  bool IdentityAlways = false;
  // The column takes its values from a sequence it owns: an identity column, or a serial one (a
  // default of nextval on a sequence owned by the column).
  bool OwnsSequence = false;
  std::string DisplayLabel;   // empty means FieldName
  int DisplayWidth = 0;
  bool Visible = true;
  TAlignment Alignment = taLeftJustify;

  int Index() const { return index_; }
  TDataSet& DataSet() const { return *owner_; }
  const std::string& GetDisplayLabel() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
  // A large object (binary or memo); memo fields hold text.
  bool IsBlob() const;
  bool IsMemo() const;
  bool IsNull() const;
  // The data layer's text of the current row's value; NULL gives the empty text.
  std::string AsString() const;
  void ReadText(std::string& out) const;

private:
  TDataSet* owner_;
  int index_;
};

using TBookmark = std::int64_t;

class TDataSet {
public:
  virtual ~TDataSet() = default;
  TDataSet() = default;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  virtual bool Active() const = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsEmpty() = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() = 0;
  virtual TBookmark GetBookmark() = 0;
  virtual void GotoBookmark(TBookmark bookmark) = 0;
  virtual void FreeBookmark(TBookmark) {}
  // The number of rows of the open data set; the current row stays. This one goes through the rows
  // from the first and back to where it stood; data sets that know the number cheaper override it.
  virtual std::int64_t RowCount();
  // Marks the fields the source computes (TField::Generated, TField::IdentityAlways) where it can
  // tell, and learns the table the rows come from (SourceRelation); asked only by an exporter that
  // needs them, since asking may cost the source a statement.
  virtual void LearnComputedFields() {}
  // The table the rows of the open data set come from as an SQL name (its schema and name, each
  // quoted as the server quotes identifiers), once LearnComputedFields learnt it; empty for the rows
  // of a query, or where the source cannot tell.
  virtual std::string SourceRelation() const { return std::string(); }
  // An export read every row it needs from the open data set and is about to put its files in place:
  // a data set that reads inside a transaction ends it here, committing what its statements did, and
  // closes (its rows go with the transaction). A failure (the commit refused, the session lost) is
  // the export's failure, raised while the previous files still stand. Others do nothing.
  virtual void CommitReading() {}
  // The export failed or was stopped before its files were put in place: a data set that reads inside
  // a transaction rolls it back (nothing its statements did stays, as no file shows their rows) and
  // closes. Others do nothing.
  virtual void AbandonReading() noexcept {}
  // Value access for the current row (called through TField).
  virtual bool FieldIsNull(int index) = 0;
  virtual std::string FieldText(int index) = 0;
  // The same text into out (replacing its content); data sets override it to avoid a copy.
  virtual void ReadFieldText(int index, std::string& out) { out = FieldText(index); }
  // The value and its text in one call, without a copy where the data set can: text views the data
  // set's own storage (valid until the row moves or the data set closes) or scratch, into which the
  // text is read otherwise. False for NULL (text empty then).
  virtual bool ReadFieldValue(int index, std::string_view& text, std::string& scratch) {
    if (FieldIsNull(index)) {
      scratch.clear();
      text = scratch;
      return false;
    }
    ReadFieldText(index, scratch);
    text = scratch;
    return true;
  }

  void DisableControls() { ++disabled_; }
  void EnableControls() { if (disabled_ > 0) --disabled_; }
  bool ControlsDisabled() const { return disabled_ > 0; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // EListError outside the list.
  TField& Fields(int i) const {
    if (i < 0 || i >= FieldCount()) IndexError(i);
    return *fields_[static_cast<std::size_t>(i)];
  }
  TField* FindField(std::string_view name) const;     // without regard to case; nullptr when absent
  TField& FieldByName(std::string_view name) const;   // EDatabaseError "Field '%s' not found"

protected:
  TField& AddField(std::string name, TFieldType type, int size = 0);
  void ClearFields() { fields_.clear(); }

private:
  [[noreturn]] static void IndexError(int i);
  std::vector<std::unique_ptr<TField>> fields_;
  int disabled_ = 0;
};

// Read for every cell of an export, so the calls go straight to the data set.
inline bool TField::IsNull() const { return owner_->FieldIsNull(index_); }
inline void TField::ReadText(std::string& out) const { owner_->ReadFieldText(index_, out); }

// Rows held in memory; a value is std::nullopt for NULL. Tests and tools use it.
class TMemDataSet : public TDataSet {
public:
  using Row = std::vector<std::optional<std::string>>;
  TField& AddFieldDef(std::string name, TFieldType type, int size = 0, int displayWidth = 0);
  void AppendRow(Row row);
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  std::int64_t RowCount() override { return RecordCount(); }
  int RecNo() const { return cur_; }  // zero-based current row
  void SetRecNo(int recNo) { cur_ = recNo; }
  void ClearRows() { rows_.clear(); cur_ = 0; }

  bool Active() const override { return active_; }
  void Open() override { active_ = true; cur_ = 0; }
  void Close() override { active_ = false; }
  bool IsEmpty() override;
  void First() override;
  void Next() override;
  bool Eof() override;
  TBookmark GetBookmark() override;
  void GotoBookmark(TBookmark bookmark) override;
  bool FieldIsNull(int index) override;
  std::string FieldText(int index) override;

private:
  void CheckActive() const;  // EDatabaseError "Cannot perform this operation on a closed dataset"
  const Row& Current();
  std::vector<Row> rows_;
  int cur_ = 0;
  bool active_ = false;
};
