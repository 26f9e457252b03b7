' Builds formats.fods: one row for every number format LibreOffice's format dialog offers in the
' en-US and zh-CN locales, and for the formats the program's users met in sheets of their own.
' Column A holds the locale and the format code, B to I values under that format. make.sh runs
' it in a private profile, then has LibreOffice write formats.xls and its csv "as shown".
Sub Main
  doc = OpenHidden("private:factory/scalc")
  nf = doc.NumberFormats
  sheet = doc.Sheets.getByIndex(0)
  sheet.Name = "Formats"
  row = 0
  Dim langs(1) As String, countries(1) As String
  langs(0) = "en" : countries(0) = "US"
  langs(1) = "zh" : countries(1) = "CN"
  For i = 0 To 1
    Dim loc As New com.sun.star.lang.Locale
    loc.Language = langs(i)
    loc.Country = countries(i)
    keys = nf.queryKeys(com.sun.star.util.NumberFormat.ALL, loc, False)
    For Each k In keys
      f = nf.getByKey(k)
      ' Calendars other than the Gregorian one have no form in an .xls.
      If InStr(f.FormatString, "[~") = 0 Then
        PutRow(sheet, row, langs(i), f.FormatString, k, f.Type)
        row = row + 1
      End If
    Next
  Next
  ' Formats typed by users or written by other programs (the zh-CN locale).
  extra = Array("""¥""#,##0.00", "[$¥-804]#,##0.00", """-¥""#,##0", "0.0%", "#,##0,", _
                "#,##0.0,,", "[HH]:MM:SS", "[MM]:SS", "@"" 先生""", "0.000E+00", "# ?/?", _
                "AAAA", "AAA", "YYYY-MM-DD AAAA", "000000", "#,##0.00""元""", "HH:MM:SS", "0.00%", _
                "YYYY-MM-DD", "+0;-0;0", "+0.0;-0.0;0.0", "+#,##0.00;-#,##0.00;0.00", _
                "0.00;[RED]-0.00", "#,##0;[RED](#,##0)", "[BLUE]0.00", "0.00_ ", "#,##0.00_);(#,##0.00)", _
                "?/?", "0 ?/?", "# ??/??", "0.00E+0", "##0.0E+0", "0.0000", "#,##0.000", ".00", _
                "#", "0.0""%""", "0""件""", "常规""元""", "@*-", "[DBNum1]0", "[<0]""负"";[>0]""正"";""零""", _
                "M/D/YY H:MM", "D-MMM-YY", "MMM-YY", "MMMM D, YYYY", "NNNN", "H:MM AM/PM", "MM:SS.0", _
                "YYYY""年""M""月""D""日"" HH:MM", "AM/PM H""时""MM""分""", "[$-804]YYYY""年""M""月""D""日""", _
                "[$-804]AAAA", "YYYY/M/D H:MM")
  Dim zh As New com.sun.star.lang.Locale
  zh.Language = "zh"
  zh.Country = "CN"
  For Each code In extra
    k = nf.queryKey(code, zh, False)
    If k = -1 Then k = nf.addNew(code, zh)
    PutRow(sheet, row, "zh", code, k, nf.getByKey(k).Type)
    row = row + 1
  Next
  StoreFlat(doc, Environ("CORPUS_OUT"))
End Sub

' Row Row: "locale code" in A, then the values that show what the format does with each kind of
' value it is meant for.
Sub PutRow(sheet, row, lang, code, key, kind)
  sheet.getCellByPosition(0, row).String = lang & " " & code
  t = kind And Not 1
  If (t And 6) <> 0 Then
    ' 2026-01-15 13:45:30, 2024-01-31, 36 hours, 6:00, 23:59:58.96, 2000-01-01, 1:30, day 0
    values = Array(46037.5732638889, 45322, 1.5, 0.25, 46037.999988, 36526, 44000.0625, 0)
  ElseIf t = 256 Then
    values = Array("张三", "0012", "a,b ""q""", 1234.5, -3, 0.5, "", "")
  ElseIf t = 1024 Then
    values = Array(1, 0, -3, 0.5, "", "", "", "")
  Else
    values = Array(1234.5678, -1234.5678, 0, 0.5, 0.125, -0.0004, 12345678, 3.14159)
  End If
  For c = 0 To 7
    v = values(c)
    cell = sheet.getCellByPosition(c + 1, row)
    If VarType(v) = 8 Then
      If v <> "" Then cell.String = v
    Else
      cell.Value = v
    End If
    If VarType(v) <> 8 Or v <> "" Then cell.NumberFormat = key
  Next
End Sub
