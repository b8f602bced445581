// The data module that every window of the wizard shares: the image lists of menus, tool buttons and
// lists, the SQL colouring of the editors, and the logo picture.
#pragma once
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <vector>

#include "kivSynEdit.h"

class TdmWizard : public QObject {
  Q_OBJECT
public:
  explicit TdmWizard(QObject* Parent = nullptr);

  // Menu and tool-button images: 0 preferences, 1 add query, 2 rename query, 3 delete query,
  // 4 clear, 5 load configuration, 6 save.
  std::vector<QIcon> MenuImages;
  // The disabled forms of MenuImages.
  std::vector<QIcon> DisabledMenu;
  // List images: 0 database, 1 table, 2 query, 3 view.
  std::vector<QIcon> ListImages;
  TSynSQLSyn* synSQL;

  // Image Index of the list (an empty icon outside it).
  static QIcon Image(const std::vector<QIcon>& List, int Index);
  // The program's logo, 225 x 425 pixels.
  static QPixmap Logo();

  void DataModuleCreate();
};

enum TMenuImage { miiPreferences, miiAddQuery, miiRenameQuery, miiDeleteQuery, miiClear, miiLoad, miiSave };
enum TListImage { liDatabase, liTable, liQuery, liView };

// The one data module, between the program's start and end (created by WizardMain or a test).
extern TdmWizard* dmWizard;
