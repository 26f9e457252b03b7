' Builds grid.fods: every format code of formats.fods (column A, "<locale> <code>") and the codes
' of Chinese offices' own sheets ("cn <code>"), each a row, times one set of values (columns B
' on): negatives, zero, halves at the decimal places that round, numbers too large and too small
' for their digits, times whose seconds carry into minutes and hours, dates before 1899-12-30
' and a text.
' grid.sh runs it in a private profile, then has LibreOffice write grid.xls and its csv "as shown".
Sub Main
  corpus = OpenHidden(ConvertToURL(Environ("GRID_CODES")))
  Dim labels() As String
  n = 0
  source = corpus.Sheets.getByIndex(0)
  Do While source.getCellByPosition(0, n).String <> ""
    ReDim Preserve labels(n)
    labels(n) = source.getCellByPosition(0, n).String
    n = n + 1
  Loop
  corpus.close(True)
  ' The codes of a Chinese office's sheets, in the system's locale (zh-CN, which grid.sh sets):
  ' a file holds them without a locale, and those of the built-in formats ("0.00", "#,##0.00",
  ' "0.00E+00", "[h]:mm:ss", "@") as the built-in strings. LibreOffice takes no Chinese keywords
  ' ("[红色]", "上午/下午"): a Chinese office's red and its morning and afternoon stand here as
  ' "[RED]" and "AM/PM", the form LibreOffice writes them in.
  extra = Array("常规", "0", "0.00", "#,##0", "#,##0.00", "0%", "0.00%", "0.00E+00", "##0.0E+0", "0E+0", _
                "# ?/?", "# ??/??", "# ?/4", "# ??/100", "?/8", "mm:ss", "[h]:mm:ss", "mm:ss.0", "h:mm", _
                "[h]:mm", "[h]:mm:ss.00", "[mm]:ss.0", "[ss]", "[h]""小时""mm""分""", _
                "YYYY-M-D", "YYYY""年""M""月""D""日""", "YYYY""年""M""月""", "M""月""D""日""", _
                "H""时""MM""分""SS""秒""", "AM/PM H""时""MM""分""", "YYYY-M-D H:MM AM/PM", "YYYY-M-D AAAA", _
                "[<100]0.0;0.00", "[<=9999999]###-####;(###) ###-####", "[<0]0.0;0.00", "[<-1]0.0;0.00", _
                "[>=-100]0;0.0", "[>100]0;[<-100]0;0.0", "[>=1000000]0.0,,""百万"";[>=1000]0.0,""千"";0", _
                "@", """合同号：""@", ";;;", "0;-0;;@", "0.00;;", _
                "#,##0.00;[RED]-#,##0.00", "[RED]0.00", "#,##0.00_);[RED](#,##0.00)", _
                "_ ￥* #,##0.00_ ;_ ￥* -#,##0.00_ ;_ ￥* ""-""??_ ;_ @_ ", """¥""#,##0.00;""¥""-#,##0.00", _
                "￥#,##0.00;￥-#,##0.00", "[DBNum1]0", "[DBNum2]0.00")
  For Each code In extra
    ReDim Preserve labels(n)
    labels(n) = "cn " & code
    n = n + 1
  Next
  values = Array("1234.5678", "-1234.5678", "0", "-5", "-1", "2.5", "0.125", "1.005", "2.675", "9.995", _
                 "-2.675", "123456789012345", "1E20", "1E-10", "-0.0004", "0.0416", "0.999988", "0.49999999", _
                 "-0.25", "-36522", "46037.5732638889", "'合同")
  doc = OpenHidden("private:factory/scalc")
  nf = doc.NumberFormats
  sheet = doc.Sheets.getByIndex(0)
  sheet.Name = "Grid"
  For row = 0 To n - 1
    label = labels(row)
    ' "cn": the system's locale (an empty one).
    Dim loc As New com.sun.star.lang.Locale
    loc.Language = IIf(Left(label, 2) = "cn", "", Left(label, 2))
    loc.Country = IIf(Left(label, 2) = "en", "US", IIf(Left(label, 2) = "zh", "CN", ""))
    code = Mid(label, 4)
    k = nf.queryKey(code, loc, False)
    If k = -1 Then k = nf.addNew(code, loc)
    sheet.getCellByPosition(0, row).String = label
    For c = 0 To UBound(values)
      cell = sheet.getCellByPosition(c + 1, row)
      v = values(c)
      ' Calc reads the numbers itself; a text goes in after its quote.
      If Left(v, 1) = "'" Then
        cell.String = Mid(v, 2)
      Else
        cell.Formula = v
      End If
      cell.NumberFormat = k
    Next
  Next
  StoreFlat(doc, Environ("CORPUS_OUT"))
End Sub
