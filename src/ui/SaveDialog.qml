import QtQuick
import QtQuick.Dialogs

// "Save Picture As…": where the shared picture goes, as a PNG.
FileDialog {
    id: dialog
    property QtObject sheet
    signal closed()
    title: "Save Picture As"
    fileMode: FileDialog.SaveFile
    acceptLabel: "Save"
    nameFilters: ["PNG pictures (*.png)"]
    // A folder that exists (the Pictures folder, made when missing), never the working directory.
    currentFolder: sheet ? sheet.suggestedFolder() : ""
    selectedFile: sheet ? sheet.suggestedFile() : ""
    onAccepted: { sheet.savePictureAs(selectedFile); dialog.closed() }
    onRejected: dialog.closed()
}
