// The window's side of the configuration files: the Tools menu's load, reopen and save entries, and
// the transfer between a configuration and the connection page, the source page's lists and the
// export item list.
#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <map>

#include "duWizard.h"
#include "exceptions.h"
#include "format.h"
#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "fuWizardSource.h"
#include "kivControls.h"
#include "tbClasses.h"
#include "tbCommon.h"

#include "ConfigFile.h"
#include "OptionTemplate.h"

namespace {

// Sets a flag for the length of a scope (cleared also when the scope is left by an exception).
class TFlagScope {
public:
  explicit TFlagScope(bool& Flag) : flag_(Flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
};

// The query node Name under the database node Database of tlQueries: an existing one of that name
// takes the new text, otherwise a new one is appended; the database node is made when missing.
QTreeWidgetItem* PutQueryNode(QTreeWidget& Tree, const std::string& Database, const std::string& Name,
                              const TStringList& SQL) {
  QTreeWidgetItem* database = nullptr;
  for (int i = 0; i < Tree.topLevelItemCount() && !database; ++i) {
    QTreeWidgetItem* node = Tree.topLevelItem(i);
    if (TfmWizardSource::ItemImage(node) == liDatabase && TfmWizardSource::ItemText(node) == Database)
      database = node;
  }
  if (!database) {
    database = TfmWizardSource::NewItem(Database, liDatabase);
    Tree.addTopLevelItem(database);
  }
  QTreeWidgetItem* query = nullptr;
  for (int i = 0; i < database->childCount() && !query; ++i) {
    QTreeWidgetItem* node = database->child(i);
    if (TfmWizardSource::ItemImage(node) == liQuery && TfmWizardSource::ItemText(node) == Name) query = node;
  }
  if (!query) {
    query = TfmWizardSource::NewItem(Name, liQuery);
    database->addChild(query);
  }
  TfmWizardSource::SetQueryLines(query, SQL);
  database->setExpanded(true);
  return query;
}

}  // namespace

// --- The Tools menu ---

void TfmWizard::pmToolsPopup() {
  const bool firstSteps = WizardStep == 0 || WizardStep == 1;
  actLoadConfiguration->setEnabled(firstSteps);
  const bool reopen = firstSteps && !Preferences->RecentFiles.Empty();
  miReLoadConfiguration->menuAction()->setEnabled(reopen);
  miReLoadConfiguration->setEnabled(reopen);
  if (!reopen) return;
  miReLoadConfiguration->clear();
  for (int i = 0; i < Preferences->RecentFiles.Count(); ++i) {
    QAction* item = miReLoadConfiguration->addAction(QString::fromStdString(Preferences->RecentFiles[i]));
    item->setData(QString::fromStdString(Preferences->RecentFiles[i]));
  }
}

void TfmWizard::RecentConfigurationClick(QAction* MenuItem) {
  if (!MenuItem) return;
  const std::string path = MenuItem->data().toString().toStdString();
  if (!path.empty()) LoadConfiguration(path);
}

void TfmWizard::actLoadConfigurationExecute() {
  const std::string path = OpenConfigurationFileName ? OpenConfigurationFileName() : std::string();
  if (path.empty()) return;
  LoadConfiguration(path);
  Preferences->RecentFiles.Add(path);
  Preferences->SaveRecentFiles();
}

void TfmWizard::actSaveConfigurationExecute() {
  const std::string path = SaveConfigurationFileName ? SaveConfigurationFileName() : std::string();
  if (!path.empty()) SaveConfiguration(path);
}

// --- Writing and reading ---

void TfmWizard::SaveConfiguration(const std::string& FileName) {
  TConfigConnection connection;
  connection.Remote = Preferences->Remote;
  connection.Host = Preferences->Host;
  connection.Port = Preferences->Port;
  connection.Login = Preferences->Login;
  connection.Password = Password;

  std::vector<TConfigItem> items;
  // Each item's template lists its exported fields in the order the user set.
  std::map<const TExportTable*, const TExportItemState*> states;
  auto* options = dynamic_cast<TWizardOptions*>(optionsPage_.get());
  if (options) {
    for (int i = 0; i < options->ItemCount(); ++i) {
      const TExportListItem* item = options->Item(i);
      if (!item || !item->Table()) continue;
      items.push_back({item->ImageIndex(), item->Table()});
      states[item->Table()] = &item->State;
    }
  } else {
    for (const TWizardExportItem& item : optionsPage_->ExportItems()) {
      if (!item.Table) continue;
      items.push_back({item.Table->IsQuery ? ckQuery : ckTable, item.Table});
      states[item.Table] = item.State;
    }
  }
  auto saveTemplate = [&states](const TExportTable& table, const std::string& path) {
    TOptionTemplateView view = TemplateViewOf(table);
    const auto state = states.find(&table);
    if (state != states.end() && state->second)
      view.ExportedFields = ExportedFieldsInOrder(table, state->second->ExportOrder);
    SaveOptionTemplate(table, view, path);
  };
  {
    TFlagScope updating(UpdatingLists);
    TConfigFile::SaveConfiguration(FileName, connection, items, saveTemplate);
  }
  // The window names the file the job now stands in.
  ShowConfigurationName(FileName);
}

void TfmWizard::ShowConfigurationName(const std::string& FileName) {
  const std::string name = QFileInfo(QString::fromStdString(FileName)).fileName().toStdString();
  setWindowTitle(QString::fromStdString(Format("%s %s %s - %s", {"Norvale Vantory", "Wizard", GetVersion(), name})));
}

void TfmWizard::LoadConfiguration(const std::string& FileName) {
  TConfiguration config = TConfigFile::LoadConfiguration(FileName, DatabaseDirs);

  // The connection page.
  TConfigFile::ApplyToPreferences(config, FileName, *Preferences);
  rgConnectType->SetItemIndex(config.Connection.Remote ? 1 : 0);
  rgConnectTypeClick();
  edLogin->setText(QString::fromStdString(config.Connection.Login));
  Preferences->Login = config.Connection.Login;
  edPassword->setText(QString::fromStdString(config.Connection.Password));
  SetPassword(config.Connection.Password);

  // The lists: the chosen tables and views and the export items are replaced; the queries of the
  // source page stay, and those of the file join them.
  auto* source = dynamic_cast<TfmWizardSource*>(sourcePage_.get());
  auto* options = dynamic_cast<TWizardOptions*>(optionsPage_.get());
  {
    TFlagScope updating(UpdatingLists);
    if (source) source->lstSelected->clear();
    optionsPage_->ClearItems();
    for (TLoadedConfigItem& item : config.Items) {
      const std::string caption = item.Caption();
      if (item.Kind == ckQuery) {
        if (source) {
          QTreeWidgetItem* node =
              PutQueryNode(*source->tlQueries, item.Table->DatabaseName, item.Table->TableName, item.Table->SQL);
          source->tlQueries->setCurrentItem(node);
        }
      } else if (source) {
        source->lstSelected->addTopLevelItem(TfmWizardSource::NewItem(caption, item.Kind));
      }
      if (options) options->AddItem(caption, item.Kind, std::move(item.Table))->TemplateFileName = item.TemplateFileName;
    }
  }
  CurrentDatabase = config.CurrentDatabase;

  ConfigurationLoaded = true;
  ShowConfigurationName(FileName);
  UpdateButtons();
}
