
' Routines of every corpus's macro (office.sh puts them beside it).

' The document at Url (a new one: "private:factory/scalc"), loaded without a window.
Function OpenHidden(url)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = "Hidden"
  args(0).Value = True
  OpenHidden = StarDesktop.loadComponentFromURL(url, "_blank", 0, args())
End Function

' Doc stored as a flat OpenDocument spreadsheet at Path, and closed.
Sub StoreFlat(doc, path)
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = "FilterName"
  store(0).Value = "OpenDocument Spreadsheet Flat XML"
  doc.storeToURL(ConvertToURL(path), store())
  doc.close(True)
End Sub
