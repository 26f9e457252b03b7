' Builds formulas.fods: a grid of every function of the workbook's formulas over a row of
' arguments. Row 1 holds the arguments (a number, zero, a negative, an empty cell, a text, the
' truth values, errors, a very large and a very small number, halves, a date, a Chinese text, a
' number as a text, an empty text, a text with blanks, a time). Every other row is one formula
' over each argument in turn (X stands for the argument: =ABS(X) in column B is =ABS(B$1)), or,
' in the rows below the grid, one formula of its own in column B. Column A names the row.
' make.sh runs it in a private profile, then has LibreOffice write formulas.xls and its csv.
Sub Main
  doc = OpenHidden("private:factory/scalc")
  sheet = doc.Sheets.getByIndex(0)
  sheet.Name = "Grid"
  sheet.getCellByPosition(0, 0).setString("X")
  ' The arguments: "n" a number, "s" a text, "f" a formula (in the API's notation, ";" between
  ' arguments), "e" an empty cell, "d" a date.
  inputs = Array("n5", "n0", "n-3.7", "e", "sabc", "f=TRUE()", "f=FALSE()", "f=1/0", "f=NA()", _
                 "n1E+300", "n1E-300", "n2.5", "n-2.5", "d45292", "s合同金额", "s12", "n0.5", _
                 "n1234.5678", "f=""""", "s a  b ", "n0.75", "n-1", "n100")
  For i = 0 To UBound(inputs)
    c = sheet.getCellByPosition(i + 1, 0)
    kind = Left(inputs(i), 1)
    v = Mid(inputs(i), 2)
    If kind = "n" Then c.setValue(CDbl(Val(v)))
    If kind = "d" Then
      c.setValue(CDbl(Val(v)))
      c.NumberFormat = doc.NumberFormats.queryKey("YYYY-MM-DD", doc.Sheets.getByIndex(0).CharLocale, False)
    End If
    If kind = "s" Then c.setString(v)
    If kind = "f" Then c.setFormula(v)
  Next
  last = UBound(inputs) + 1
  ' One function over each argument ({} stands for it). CEILING.XCL and FLOOR.XCL are LibreOffice's
  ' names of the CEILING and FLOOR of .xls files (its own CEILING goes into an .xls as another
  ' function); the rows' names leave the suffix out.
  grid = Array("ABS({})", "ACOS({})", "ACOSH({})", "ASIN({})", "ASINH({})", "ATAN({})", "ATANH({})", _
    "ATAN2({};1)", "ATAN2(1;{})", "COS({})", "COSH({})", "SIN({})", "SINH({})", "TAN({})", "TANH({})", _
    "DEGREES({})", "RADIANS({})", "EXP({})", "LN({})", "LOG10({})", "LOG({})", "LOG({};2)", "LOG(8;{})", _
    "SQRT({})", "POWER({};2)", "POWER(2;{})", "POWER({};0.5)", "SIGN({})", "INT({})", "FACT({})", _
    "EVEN({})", "ODD({})", "ROUND({};0)", "ROUND({};2)", "ROUND({};-2)", "ROUND(1234.5678;{})", _
    "ROUNDDOWN({};0)", "ROUNDDOWN({};2)", "ROUNDDOWN({};-2)", "ROUNDDOWN(-1234.5678;{})", _
    "ROUNDUP({};0)", "ROUNDUP({};2)", "ROUNDUP({};-2)", "ROUNDUP(-1234.5678;{})", _
    "TRUNC({})", "TRUNC({};2)", "TRUNC({};-2)", "TRUNC(-1234.5678;{})", _
    "MOD({};3)", "MOD({};-3)", "MOD(10;{})", "MOD(-10;{})", _
    "CEILING.XCL({};0.5)", "CEILING.XCL({};-1)", "CEILING.XCL(2.5;{})", "CEILING.XCL(-2.5;{})", _
    "FLOOR.XCL({};0.5)", "FLOOR.XCL({};-1)", "FLOOR.XCL(2.5;{})", "FLOOR.XCL(-2.5;{})", _
    "SUM({})", "SUM({};1)", "SUMSQ({};1)", "AVERAGE({};1)", "AVERAGEA({};1)", "MAX({};-9)", "MIN({};9)", _
    "COUNT({};1)", "COUNTA({};1)", "COUNTBLANK({})", "COUNTIF($B$1:$W$1;{})", _
    "AND({})", "AND({};TRUE())", "OR({})", "OR({};FALSE())", "NOT({})", _
    "IF({};""y"";""n"")", "IF({}>0;{};-{})", "IF({}=0;""zero"")", _
    "ISBLANK({})", "ISERR({})", "ISERROR({})", "ISLOGICAL({})", "ISNA({})", "ISNONTEXT({})", _
    "ISNUMBER({})", "ISTEXT({})", _
    "DATE({};1;1)", "DATE(2024;{};1)", "DATE(2024;1;{})", "YEAR({})", "MONTH({})", "DAY({})", _
    "WEEKDAY({})", "WEEKDAY({};2)", "WEEKDAY(45292;{})", _
    "TIME({};0;0)", "TIME(1;{};0)", "TIME(1;2;{})", "HOUR({})", "MINUTE({})", "SECOND({})", _
    "LEN({})", "LEFT({})", "LEFT({};2)", "LEFT(""合同金额"";{})", "RIGHT({})", "RIGHT({};2)", _
    "RIGHT(""合同金额"";{})", "MID({};2;2)", "MID(""合同金额"";{};2)", "MID(""abcdef"";2;{})", _
    "LOWER({})", "UPPER({})", "TRIM({})", "CONCATENATE({};""|"";{})", _
    "FIXED({})", "FIXED({};0)", "FIXED({};-2)", "FIXED({};2;TRUE())", "FIXED(1234.567;{})", _
    "DOLLAR({})", "DOLLAR({};-2)", "DOLLAR(1234.567;{})", _
    "-{}", "{}%", "{}^2", "2^{}", "{}+1", "{}*1", "{}/2", "2/{}", "{}&""""", "{}=0", "{}<1", "{}>""a""", "{}=""""")
  row = 1
  For Each f In grid
    sheet.getCellByPosition(0, row).setString(Label(Replace(f, ".XCL", "")))
    For i = 1 To last
      col = Chr(Asc("A") + i)
      sheet.getCellByPosition(i, row).setFormula("=" + Replace(f, "{}", col + "$1"))
    Next
    row = row + 1
  Next
  ' Formulas of their own, in column B: ranges, constants, precedence, criteria.
  own = Array("SUM(B1:X1)", "SUMSQ(B1:D1)", "AVERAGE(B1:H1)", "AVERAGEA(B1:H1)", "COUNT(B1:X1)", _
    "COUNTA(B1:X1)", "COUNTBLANK(B1:X1)", "MAX(B1:H1)", "MIN(B1:H1)", "AND(B1:H1)", "OR(B1:H1)", _
    "AND(C1:E1)", "OR(E1:F1)", "SUM(B1:H1)", "AVERAGE(B1:D1;E1)", "COUNT(1;""2"";TRUE();""x"")", _
    "COUNTA(1;"""";FALSE())", "SUM(1;""2"";TRUE())", "SUM(""x"")", "AVERAGE(5;0;-3.7)", _
    "CONCATENATE(""合同"";""金额"";1.5;TRUE())", "CONCATENATE(B1:D1)", _
    "COUNTIF(B1:X1;"">0"")", "COUNTIF(B1:X1;""<>5"")", "COUNTIF(B1:X1;""=5"")", "COUNTIF(B1:X1;5)", _
    "COUNTIF(B1:X1;""abc"")", "COUNTIF(B1:X1;""A*"")", "COUNTIF(B1:X1;""?bc"")", "COUNTIF(B1:X1;""<>abc"")", _
    "COUNTIF(B1:X1;"">=2.5"")", "COUNTIF(B1:X1;""<0"")", "COUNTIF(B1:X1;"""")", "COUNTIF(B1:X1;""="")", _
    "COUNTIF(B1:X1;""<>"")", "COUNTIF(B1:X1;TRUE())", "COUNTIF(B1:X1;"">b"")", "COUNTIF(B1:X1;""12"")", _
    "-2^2", "2^-2", "-2^-2", "(-2)^2", "-(2^2)", "2^3^2", "2*-3^2", "1--2", "-5%", "2^50%", _
    "1-2^2", "=-B1^2", "0^0", "0^-1", "(-8)^(1/3)", "1/3*3=1", "0.1+0.2=0.3", "0.1+0.2-0.3", _
    """abc""=""ABC""", """10""<""9""", "10<""9""", "TRUE()>1", """a""<TRUE()", "E1=0", "E1=""""", _
    "E1=FALSE()", "1E+300*1E+300", "-1E-300*1E-300", "1/3", "2/3", "PI()", "123456789012345678", _
    "0.1+0.2", "1E+15+0.3", "RAND()<1", "RAND()>=0", "TODAY()<=NOW()", "INT(NOW())=TODAY()", _
    "TRUE()", "FALSE()", "NOW()>45000", "ROUND(2.675;2)", "ROUND(-2.5;0)", "ROUNDDOWN(-2.5;0)", _
    "ROUNDUP(-0.001;2)", "ROUNDUP(1234.5678;-2)", "TRUNC(1234.5678;-2)", "MOD(5.5;2)", _
    "MOD(-10;3)", "MOD(0.3;0.1)", "MOD(1E+20;3)", "FACT(-1)", "FACT(-0.5)", "FACT(170)", "FACT(171)", _
    "DATE(99;1;1)", "DATE(2024;13;1)", "DATE(2024;0;0)", "DATE(2024;2;30)", "DATE(1900;1;1)", _
    "DATE(1900;3;1)", "DATE(10000;1;1)", "DATE(-1;1;1)", "TIME(25;0;0)", "TIME(0;-1;0)", _
    "TIME(0;0;86400)", "TIME(12;30;30.9)", "TRIM(""  a  b  "")", "LEN(""合同金额"")", _
    "LEFT(""合同金额"";1)", "RIGHT(""合同金额"";3)", "MID(""合同金额"";2;2)", "MID(""abc"";4;1)", _
    "MID(""abc"";1;0)", "MID(""abc"";0;1)", "LEFT(""abc"";-1)", "LEN(""😀"")", "LEN(12.5)", _
    "FIXED(0.5;0)", "FIXED(-0.5;0)", "FIXED(1234.567;2)", "FIXED(1234.567;-2)", "FIXED(-1234.567;1;TRUE())", _
    "FIXED(1E+15;2)", "DOLLAR(1234.567;-2)", "DOLLAR(-1234.567)", "DOLLAR(0.5;0)", _
    "ISNUMBER(1/0)", "ISNUMBER(SQRT(-1))", "ISERROR(1/0)", _
    "IF(1/0;1;2)", "IF(TRUE();1/0;2)", "IF(FALSE();1/0;2)", "IF(TRUE();1)", "IF(FALSE();1)", _
    "IF(E1;1;2)", "IF(""TRUE"";1;2)", "IF(""x"";1;2)", "SUM(I1;1)", "I1+1", "J1&""x""", _
    "UPPER(""合同abc"")", "LOWER(""ÄBC"")", "CEILING.XCL(0;1)", "FLOOR.XCL(0;1)", "CEILING.XCL(2;0)", _
    "FLOOR.XCL(2;0)", "CEILING.XCL(2.1;0.5)", "FLOOR.XCL(-2.7;-1)", "CEILING.XCL(-2.5;1)", "FLOOR.XCL(-2.5;1)", _
    "EVEN(0)", "ODD(0)", "ODD(-2.5)", "EVEN(1E+300)", "WEEKDAY(0)", "YEAR(0)", "DAY(0)", "MONTH(60)", _
    "DAY(-1)", "HOUR(-0.5)", "HOUR(1.75)", "SECOND(0.999999)", "LOG(1;1)", "LOG(8;1)", "ATAN2(0;0)", _
    "SUMSQ(B1:D1;""2"")", "MAX(""3"";2)", "MIN(E1:E1)", "MAX(F1:H1)")
  For Each f In own
    sheet.getCellByPosition(0, row).setString(Label(Replace(f, ".XCL", "")))
    If Left(f, 1) = "=" Then f = Mid(f, 2)
    sheet.getCellByPosition(1, row).setFormula("=" + f)
    row = row + 1
  Next
  ' What an office's sheet holds, in rows of their own: texts kept as texts under the number
  ' format "0" (an ID number, a phone number, texts that spell a truth value, an error and a
  ' number) and formulas over them; texts that typed into a cell would be numbers, in arithmetic
  ' and in COUNTIF's criteria over dates and percents; a range of another sheet where one value
  ' is asked for; far digits; the date of an empty cell; numbers turned into texts; and times of
  ' formulas under a clock.
  zero = FormatKey(doc, "0")
  sheet.getCellByPosition(0, row).setString("texts under 0")
  texts = Array("110105194912310021", "01087654321", "TRUE", "#N/A", "12")
  For i = 0 To UBound(texts)
    c = sheet.getCellByPosition(i + 2, row)
    c.setString(texts(i))
    c.NumberFormat = zero
  Next
  t = CStr(row + 1)
  sheet.getCellByPosition(1, row).setFormula("=MID(C" + t + ";7;8)")
  row = row + 1
  overTexts = Array("LEN(C#)", "LEN(D#)", "LEFT(D#;3)", "ISTEXT(E#)", "ISTEXT(F#)", "LEN(F#)", "ISNA(F#)", _
    "F#&""x""", "G#+1", "ISTEXT(G#)", "COUNT(C#:G#)", "COUNTA(C#:G#)")
  For Each f In overTexts
    f = Replace(f, "#", t)
    sheet.getCellByPosition(0, row).setString(Label(f))
    sheet.getCellByPosition(1, row).setFormula("=" + f)
    row = row + 1
  Next
  sheet.getCellByPosition(0, row).setString("dates")
  dates = Array(45291, 45293, 45323, 45352)
  For i = 0 To UBound(dates)
    c = sheet.getCellByPosition(i + 2, row)
    c.setValue(dates(i))
    c.NumberFormat = FormatKey(doc, "YYYY-MM-DD")
  Next
  t = CStr(row + 1)
  sheet.getCellByPosition(1, row).setFormula("=COUNTIF(C" + t + ":F" + t + ";"">2024-01-01"")")
  row = row + 1
  sheet.getCellByPosition(0, row).setString("percents")
  For i = 0 To 3
    sheet.getCellByPosition(i + 2, row).setValue((i + 1) / 4)
  Next
  t2 = CStr(row + 1)
  sheet.getCellByPosition(1, row).setFormula("=COUNTIF(C" + t2 + ":F" + t2 + ";"">50%"")")
  row = row + 1
  typed = Array("COUNTIF(C" + t + ":F" + t + ";""<=2024-01-02"")", "COUNTIF(C" + t2 + ":F" + t2 + ";""<=25%"")", _
    """2024-01-31""+1", """2024-01-31 08:30""*1", "YEAR(""2024-01-31"")", """12:30""*24", """1,234""+1", _
    """1,234.5""*2", """50%""*2", """(12)""+0", """abc""+1", _
    "MOD(999999999999999;2)", "MOD(1E+15;7)", "MOD(-999999999999999;2)", "INT(587.43*100)", _
    "MOD(587.43*100;1)", "587.43*100-INT(587.43*100)", "FACT(100)/1E+157", "FACT(25)/1E+25", _
    "DATE(YEAR(E1);MONTH(E1)+1;0)", "DAY(DATE(YEAR(E1);MONTH(E1)+1;0))", _
    "LEN(1E-7)", """""&1E-7", """""&1.5E-8", """""&1E-14", """""&1E-300", """""&1E+15", """""&-1E+20", "1E+15")
  For Each f In typed
    sheet.getCellByPosition(0, row).setString(Label(f))
    sheet.getCellByPosition(1, row).setFormula("=" + f)
    row = row + 1
  Next
  ' A sheet of its own: a column of numbers, ten times each row's number, long enough for the
  ' rows below.
  doc.Sheets.insertNewByName("数据", 1)
  data = doc.Sheets.getByIndex(1)
  For i = 0 To row + 3
    data.getCellByPosition(2, i).setValue(10 * (i + 1))
  Next
  other = Array("$数据.C1:C" + CStr(row + 3), "$数据.C1:C" + CStr(row + 3) + "*2", "SUM($数据.C1:C5)", "$数据.C1:C5")
  For Each f In other
    sheet.getCellByPosition(0, row).setString(Label(Replace(f, "$数据.", "数据!")))
    sheet.getCellByPosition(1, row).setFormula("=" + f)
    row = row + 1
  Next
  clocks = Array("TIME(8;0;0)+45657", "DATE(2024;3;15)+TIME(14;37;0)", "DATE(2025;6;30)+TIME(9;5;0)", _
    "45657+TIME(17;30;0)", "DATE(2024;12;31)+TIME(23;59;0)")
  For Each f In clocks
    sheet.getCellByPosition(0, row).setString(Label(f) + " clock")
    c = sheet.getCellByPosition(1, row)
    c.setFormula("=" + f)
    c.NumberFormat = FormatKey(doc, "YYYY-MM-DD HH:MM:SS")
    row = row + 1
  Next
  ' A circular reference: three cells that read one another, and one that reads them.
  sheet.getCellByPosition(0, row).setString("circular")
  sheet.getCellByPosition(1, row).setFormula("=C" + CStr(row + 1) + "+1")
  sheet.getCellByPosition(2, row).setFormula("=D" + CStr(row + 1) + "*2")
  sheet.getCellByPosition(3, row).setFormula("=B" + CStr(row + 1))
  sheet.getCellByPosition(4, row).setFormula("=B" + CStr(row + 1) + "+1")
  sheet.getCellByPosition(5, row).setFormula("=ISERROR(C" + CStr(row + 1) + ")")
  doc.calculateAll()
  StoreFlat(doc, Environ("CORPUS_OUT"))
End Sub

' The row's name: the formula as it reads with "," between arguments.
Function Label(f)
  Label = Replace(Replace(f, ";", ","), "{}", "X")
End Function

' The key of the number format Code in the sheet's locale, added when it is not there.
Function FormatKey(doc, code)
  k = doc.NumberFormats.queryKey(code, doc.Sheets.getByIndex(0).CharLocale, False)
  If k = -1 Then k = doc.NumberFormats.addNew(code, doc.Sheets.getByIndex(0).CharLocale)
  FormatKey = k
End Function
