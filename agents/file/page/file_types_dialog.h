// The File Types dialog (1135) and its New Type dialog (1137): which kinds
// of files the file agent indexes.
#pragma once

#include <QDialog>

#include "file_page.h"
#include "file_types.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;

class FileTypesDialog : public QDialog {
public:
    FileTypesDialog(QWidget* parent, const FilePageContext& context);

    // OK writes the settings; Cancel writes nothing.
    void done(int result) override;

private:
    void Fill(int select);
    void ShowExtension();
    void OnNewType();
    void OnRemove();
    void OnIndexAll();
    void Note(unsigned message) const;

    const FilePageContext& context_;
    FileTypeList types_;
    QGroupBox* group_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* extension_ = nullptr;
    QCheckBox* indexAll_ = nullptr;
    QCheckBox* showHidden_ = nullptr;
};
