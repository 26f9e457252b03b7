
' Routines of every corpus's macro (office.sh puts them beside it).

' A new spreadsheet document, not shown.
Function NewHiddenCalc()
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = "Hidden"
  args(0).Value = True
  NewHiddenCalc = StarDesktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, args())
End Function

' Stores the document as flat XML where make.sh asks (CORPUS_OUT) and closes it.
Sub StoreFlatAndClose(doc)
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = "FilterName"
  store(0).Value = "OpenDocument Spreadsheet Flat XML"
  doc.storeToURL(ConvertToURL(Environ("CORPUS_OUT")), store())
  doc.close(True)
End Sub
