/*
 * Builds the Project Options dialog's two pages and buttons, and moves values between them and the
 * TProjectOptions given to SetOptions. Execute calls FormShow to fill the fields and then runs the
 * dialog modally. OK's handler calls OkClick before accept, so the options change only on OK. The
 * browse buttons use the path editor set through SetListEditors and a file dialog; StoredBoardFile
 * turns the dialog's choice into the form the project stores.
 */
#include "TProjectOptionsForm.h"

#include "EError.h"
#include "TChoosePath.h"
#include "TProjectOptions.h"
#include "tOptions.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TProjectOptionsForm::TProjectOptionsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Project Options");

    auto* compiler = new QWidget(this);
    Classpath = new QLineEdit(compiler);
    ClasspathBrowse = new QToolButton(compiler);
    ClasspathBrowse->setText("...");
    auto* group = new QGroupBox("Classpath", compiler);
    auto* groupLayout = new QGridLayout(group);
    auto* text = new QLabel("Enter the path to the root of the Java class library.", group);
    text->setWordWrap(true);
    groupLayout->addWidget(text, 0, 0, 1, 2);
    groupLayout->addWidget(Classpath, 1, 0);
    groupLayout->addWidget(ClasspathBrowse, 1, 1);
    auto* compilerLayout = new QVBoxLayout(compiler);
    compilerLayout->addWidget(group);
    compilerLayout->addStretch();

    auto* debugger = new QWidget(this);
    SerialPort = new QComboBox(debugger);
    SerialPort->setMaxVisibleItems(10);
    SerialPort->setToolTip("COM port the debug cable is connected to.");
    SerialPort->setMinimumContentsLength(16);
    Auto = new QPushButton("Auto", debugger);
    // Auto, Default and Cancel are not auto-default, so pressing Enter in a field presses OK.
    Auto->setAutoDefault(false);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel("Serial Port", debugger));
    portRow->addWidget(SerialPort, 1);
    portRow->addWidget(Auto);
    BoardFile = new QLineEdit(debugger);
    BoardFile->setPlaceholderText("none: the Board window's own");
    BoardFile->setToolTip("What is wired to the simulated module's pins when this project runs there.");
    BoardFileBrowse = new QToolButton(debugger);
    BoardFileBrowse->setText("...");
    auto* boardRow = new QHBoxLayout;
    boardRow->addWidget(new QLabel("Board File", debugger));
    boardRow->addWidget(BoardFile, 1);
    boardRow->addWidget(BoardFileBrowse);
    auto* debuggerLayout = new QVBoxLayout(debugger);
    debuggerLayout->addLayout(portRow);
    debuggerLayout->addLayout(boardRow);
    debuggerLayout->addStretch();

    Pages = new QTabWidget(this);
    Pages->addTab(compiler, "Compiler");
    Pages->addTab(debugger, "Debugger");

    DefaultButton = new QPushButton("Default", this);
    OkButton = new QPushButton("OK", this);
    CancelButton = new QPushButton("Cancel", this);
    DefaultButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    OkButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DefaultButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
    resize(400, 300);
    // Fixed at the layout's preferred size, but never smaller than 400 by 300.
    setFixedSize(sizeHint().expandedTo(QSize(400, 300)));

    connect(OkButton, &QPushButton::clicked, this, [this] {
        OkClick();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ClasspathBrowse, &QToolButton::clicked, this, [this] {
        // choosePath must have been set through SetListEditors before this button is pressed.
        this->choosePath->SetPath(Classpath->text());
        if (this->choosePath->exec() == QDialog::Accepted)
            Classpath->setText(this->choosePath->GetPath());
    });
    connect(BoardFileBrowse, &QToolButton::clicked, this, [this] {
        TProjectOptions shown;
        // The field is resolved against the project folder with BoardFilePath, so the dialog opens
        // where the current board file is; an empty field opens the project folder.
        shown.BoardFile = BoardFile->text().trimmed().toStdString();
        const QString start = QString::fromStdString(shown.BoardFile.empty() ? projectFolder : BoardFilePath(shown, projectFolder));
        const QString chosen = QFileDialog::getOpenFileName(this, "Board File", start,
                                                            "Board files (*.board);;All files (*)");
        if (!chosen.isEmpty())
            BoardFile->setText(QString::fromStdString(StoredBoardFile(chosen)));
    });
}

std::string TProjectOptionsForm::StoredBoardFile(const QString& chosen) const
{
    // Relative only when inside the folder. With folder "/p", "/p/b/x.board" gives "b/x.board",
    // while "/q/x.board" would become "../q/x.board" and so stays absolute. With no folder, the
    // choice is kept as chosen.
    if (projectFolder.empty())
        return chosen.toStdString();
    const QString relative = QDir(QString::fromStdString(projectFolder)).relativeFilePath(chosen);
    return (relative.startsWith("../") ? chosen : relative).toStdString();
}

int TProjectOptionsForm::Execute()
{
    FormShow();
    return exec();
}

void TProjectOptionsForm::FormShow()
{
    if (!projectOptions)
        throw EError(IDE, 1, 35);
    Classpath->setText(QString::fromStdString(projectOptions->Classpath));
    // The list is rebuilt on every showing, so it follows the current ValidPorts.
    SerialPort->clear();
    for (const std::string& port : Options.ValidPorts)
        SerialPort->addItem(QString::fromStdString(port));
    const int row = projectOptions->DebugPort;
    // A row outside the list, such as 5 with three ports, leaves no port selected.
    SerialPort->setCurrentIndex(row >= 0 && row < SerialPort->count() ? row : -1);
    BoardFile->setText(QString::fromStdString(projectOptions->BoardFile));
    Pages->setCurrentIndex(0);
}

void TProjectOptionsForm::OkClick()
{
    if (!projectOptions)
        return;
    projectOptions->Classpath = Classpath->text().toStdString();
    // With no port selected, currentIndex is -1, and that is stored as it is.
    projectOptions->DebugPort = SerialPort->currentIndex();
    // Trimmed the same way as in the browse handler, so a field of blanks stores an empty name,
    // which means the Board window's own setup.
    projectOptions->BoardFile = BoardFile->text().trimmed().toStdString();
}
