' LibreOffice's reading of every RTF file of the folder CORPUS_OUT, written beside it as
' F.libreoffice.txt (UTF-8), a line each:
'   P[^]                          a paragraph begins (^: on a new page)
'   R LOOK TEXT                   a run of it: LOOK is the marks (b bold, i italic, u underline,
'                                 s struck, c capitals, h hidden, + raised, - lowered; "=" for
'                                 none), the size in points, the text and background colours
'                                 (RRGGBB, "-" automatic) and the link's address ("-" none),
'                                 separated by commas; a line break in TEXT is "/"
'   T[^] ROWS WIDTH LEFT          a table of ROWS rows, WIDTH and indent LEFT in twips
'   W W1=TEXT1 | W2=TEXT2 ...     a row: each cell's width in twips and text (paragraphs joined
'                                 by "/")
'   E                             the table ends
'   F TEXT                        the text of a text box or frame (after the body)
'   G                             a picture in the text (as a character)
'   GF                            a picture not in the text: anchored to a paragraph or page
'                                 (after the body)

Dim pageAfter As Boolean

Sub Main
  Dim folder As String, name As String, names() As String, n As Integer, i As Integer
  folder = Environ("CORPUS_OUT")
  n = 0
  name = Dir(folder & "/*.rtf")
  Do While name <> ""
    ReDim Preserve names(n)
    names(n) = name
    n = n + 1
    name = Dir()
  Loop
  For i = 0 To n - 1
    ReadOne(folder & "/" & names(i))
  Next
End Sub

Sub ReadOne(path As String)
  Dim doc, sfa, stream, out, shapes, shape, i As Integer, s As String
  doc = OpenHidden(ConvertToURL(path))
  sfa = createUnoService("com.sun.star.ucb.SimpleFileAccess")
  If sfa.exists(ConvertToURL(path & ".libreoffice.txt")) Then sfa.kill(ConvertToURL(path & ".libreoffice.txt"))
  stream = sfa.openFileWrite(ConvertToURL(path & ".libreoffice.txt"))
  out = createUnoService("com.sun.star.io.TextOutputStream")
  out.setOutputStream(stream)
  out.setEncoding("UTF-8")
  pageAfter = False
  WriteText(out, doc.getText(), True)
  shapes = doc.getDrawPage()
  For i = 0 To shapes.getCount() - 1
    shape = shapes.getByIndex(i)
    s = ""
    On Error Resume Next
    s = shape.getString()
    On Error GoTo 0
    If s <> "" Then out.writeString("F " & Flat(s) & Chr(10))
    If shape.supportsService("com.sun.star.text.TextGraphicObject") Then
      If shape.AnchorType <> com.sun.star.text.TextContentAnchorType.AS_CHARACTER Then out.writeString("GF" & Chr(10))
    End If
  Next
  out.closeOutput()
  doc.close(True)
End Sub

Sub WriteText(out, text, first As Boolean)
  Dim en, el
  en = text.createEnumeration()
  Do While en.hasMoreElements()
    el = en.nextElement()
    If el.supportsService("com.sun.star.text.TextTable") Then
      WriteTable(out, el, first)
    Else
      WriteParagraph(out, el, first)
    End If
    first = False
  Loop
End Sub

' "^" when the paragraph or table El begins a page (not the first of the document).
Function PageBreak(el, first As Boolean) As String
  Dim b As Boolean, pd
  b = pageAfter
  pageAfter = False
  If el.BreakType = com.sun.star.style.BreakType.PAGE_BEFORE Or el.BreakType = com.sun.star.style.BreakType.PAGE_BOTH Then b = True
  If el.BreakType = com.sun.star.style.BreakType.PAGE_AFTER Or el.BreakType = com.sun.star.style.BreakType.PAGE_BOTH Then pageAfter = True
  pd = el.PageDescName
  If Not IsEmpty(pd) Then
    If Len(pd) > 0 Then b = True
  End If
  If first Then b = False
  PageBreak = IIf(b, "^", "")
End Function

Sub WriteParagraph(out, par, first As Boolean)
  Dim pe, por, ce, el, s As String
  out.writeString("P" & PageBreak(par, first) & Chr(10))
  pe = par.createEnumeration()
  Do While pe.hasMoreElements()
    por = pe.nextElement()
    If por.TextPortionType = "Text" Or por.TextPortionType = "TextField" Then
      s = por.getString()
      If s <> "" Then out.writeString("R " & Look(por) & " " & Flat(s) & Chr(10))
    ElseIf por.TextPortionType = "Frame" Then
      ce = por.createContentEnumeration("com.sun.star.text.TextContent")
      Do While ce.hasMoreElements()
        el = ce.nextElement()
        If el.supportsService("com.sun.star.text.TextGraphicObject") Then
          If el.AnchorType = com.sun.star.text.TextContentAnchorType.AS_CHARACTER Then out.writeString("G" & Chr(10))
        End If
      Loop
    End If
  Loop
End Sub

Function Look(p) As String
  Dim s As String, url As String, back As Long
  s = ""
  If p.CharWeight > 100 Then s = s & "b"
  If p.CharPosture <> com.sun.star.awt.FontSlant.NONE Then s = s & "i"
  If p.CharUnderline <> 0 Then s = s & "u"
  If p.CharStrikeout <> 0 Then s = s & "s"
  If p.CharCaseMap = 1 Then s = s & "c"
  If p.CharHidden Then s = s & "h"
  If p.CharEscapement > 0 Then s = s & "+"
  If p.CharEscapement < 0 Then s = s & "-"
  If s = "" Then s = "="
  back = p.CharBackColor
  On Error Resume Next
  If p.CharHighlight <> -1 Then back = p.CharHighlight
  On Error GoTo 0
  url = p.HyperLinkURL
  If url = "" Then url = "-"
  Look = s & "," & Trim(Str(p.CharHeight)) & "," & Colour(p.CharColor) & "," & Colour(back) & "," & url
End Function

Function Colour(c As Long) As String
  If c = -1 Then
    Colour = "-"
  Else
    Colour = Right("000000" & Hex(c), 6)
  End If
End Function

Function Twips(hundredthsOfMm) As Long
  Twips = CLng(hundredthsOfMm * 1440 / 2540)
End Function

' A text with its paragraph and line ends as "/".
Function Flat(s As String) As String
  Dim r As String
  r = Join(Split(s, Chr(13) & Chr(10)), "/")
  r = Join(Split(r, Chr(13)), "/")
  r = Join(Split(r, Chr(10)), "/")
  Flat = r
End Function

' The row number of a cell name ("B3" is 3; "A1.1.1" is 1).
Function RowOf(name As String) As Integer
  Dim i As Integer, digits As String
  i = 1
  Do While i <= Len(name) And Not IsNumeric(Mid(name, i, 1))
    i = i + 1
  Loop
  digits = ""
  Do While i <= Len(name) And IsNumeric(Mid(name, i, 1))
    digits = digits & Mid(name, i, 1)
    i = i + 1
  Loop
  RowOf = CInt(digits)
End Function

Sub WriteTable(out, t, first As Boolean)
  Dim names, i As Integer, k As Integer, row As Integer, r As Integer, line As String
  Dim seps, rows, widthSum As Long, pos As Long, prev As Long, cellWidth As Long
  rows = t.getRows()
  out.writeString("T" & PageBreak(t, first) & " " & rows.getCount() & " " & Twips(t.Width) & " " & Twips(t.LeftMargin) & Chr(10))
  names = t.getCellNames()
  row = -1
  line = ""
  k = 0
  For i = LBound(names) To UBound(names)
    r = RowOf(names(i))
    If r <> row Then
      If row >= 0 Then out.writeString("W " & line & Chr(10))
      row = r
      line = ""
      k = 0
      prev = 0
      seps = rows.getByIndex(r - 1).TableColumnSeparators
    Else
      line = line & " | "
    End If
    If k <= UBound(seps) Then pos = seps(k).Position Else pos = t.TableColumnRelativeSum
    cellWidth = CLng((pos - prev) / t.TableColumnRelativeSum * Twips(t.Width))
    prev = pos
    k = k + 1
    line = line & cellWidth & "=" & Flat(t.getCellByName(names(i)).getString())
  Next
  If row >= 0 Then out.writeString("W " & line & Chr(10))
  out.writeString("E" & Chr(10))
End Sub
