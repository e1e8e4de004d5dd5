import QtQuick
import QtQuick.Dialogs

// "People Folder…": the folder whose photos are the people. A file of its own, loaded when the
// dialog is wanted (Main.qml), so the dialogs' module and the controls it is built of load only
// then; it goes again once closed.
FolderDialog {
    id: dialog
    property QtObject screen
    signal closed()
    title: "People Folder"
    onAccepted: { screen.folderChosen(selectedFolder); dialog.closed() }
    onRejected: dialog.closed()
}
