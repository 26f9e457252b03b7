// The contract templates of the sample library. The texts are written for this program as
// examples of what a template holds; they are no legal advice.
#include <functional>

#include "ContractWriter.h"
#include "tables/InForm.h"

namespace kx {

namespace {

// Parties makes one table row for each entry, in this order, so this list gives six rows under the
// merged head row. Adding a label here changes every contract that passes the list.
const std::vector<std::string> kCompanyFields = {
    "名称", "统一社会信用代码", "住所", "法定代表人", "联系人及电话", "开户银行及账号"};
// The four-entry list goes to the contracts whose parties sign as individuals: the farm purchase,
// the house lease and the labour contract.
const std::vector<std::string> kPersonFields = {"姓名", "身份证号码", "住址", "联系电话"};

// A price table: number, name, model, unit, quantity, unit price, amount; Rows item rows and a
// total row whose label spans the first five columns.
void PriceTable(TContractWriter& w, const std::vector<std::vector<std::string>>& items,
                Integer blankRows) {
  // Counts the filled and the blank item rows together. GoodsSale passes 3 items and 2 blanks, so
  // rows is 5 and the table gets 7 data rows: heads in row 1, items in rows 2 to 6, the total in
  // row 7.
  const Integer rows = Integer(items.size()) + blankRows;
  // There must be one width for each of the seven heads below. They add up to 600 pixels, so
  // widening one column means narrowing another if the table is to keep its width.
  TInForm* t = w.Table({40, 150, 100, 50, 60, 90, 110}, rows + 2, "价格表");
  const char* heads[] = {"序号", "产品名称", "规格型号", "单位", "数量", "单价（元）", "金额（元）"};
  // The std::string around the first asterisk is needed, because two character pointers cannot be
  // added with +.
  for (Integer c = 0; c < 7; ++c) w.Label(t, 1, c, std::string("*") + heads[c] + "*");
  for (Integer r = 0; r < rows; ++r) {
    // Blank rows are numbered too, so the numbering runs on through them. The offset 2 skips row 0
    // with the column numbers and row 1 with the heads.
    w.Cell(t, r + 2, 0, std::to_string(r + 1), psCentre, true);
    // An item leaves out its row number, so its entry c lands in column c + 1: entry 0, the name,
    // goes to column 1. Name and model stay left aligned, while the entries from the unit on are
    // centred. An item may hold at most six entries, or the last would fall outside the seven
    // columns. Rows past the items get nothing but their number.
    if (r < Integer(items.size()))
      for (Integer c = 0; c < Integer(items[size_t(r)].size()); ++c)
        w.Cell(t, r + 2, c + 1, items[size_t(r)][size_t(c)], c >= 2 ? psCentre : psLeft);
  }
  // The table's last row. Row 0 is not part of the data row count, so the index of the last row
  // equals the count given to Table.
  const Integer total = rows + 2;
  w.Label(t, total, 0, "*合计金额（大写）：*");
  // The row becomes two cells, columns 0 to 4 and columns 5 to 6. A merge keeps the top-left cell,
  // which is why the label was put in column 0 and the amount goes in column 5.
  w.Merge(t, total, 0, 1, 5);
  w.Cell(t, total, 5, "人民币________元整");
  w.Merge(t, total, 5, 1, 2);
}

// Works like the other contract functions: the calls append in reading order, and the writer
// counts the clauses itself. Inserting or moving a Clause therefore renumbers what follows, and a
// text that quoted a clause number would have to be changed by hand.
void GoodsSale(TContractWriter& w) {
  w.Title("商品买卖合同");
  w.Right("合同编号：____________");
  w.Parties("出卖人（甲方）", "买受人（乙方）", kCompanyFields);
  w.Gap();
  w.Para("甲乙双方本着平等自愿、诚实信用的原则，经协商一致，就乙方向甲方购买商品一事订立本合同，"
         "共同遵守。");
  w.Clause("*标的、数量及价款*");
  w.SubClause("乙方向甲方购买下表所列商品，价款以下表为准：");
  // The table stands between subclauses 1.1 and 1.2. The empty last two entries of an item leave
  // its unit price and amount open to be filled in.
  PriceTable(w, {{"办公桌", "1400×700", "张", "20", "", ""},
                 {"办公椅", "人体工学", "把", "20", "", ""},
                 {"文件柜", "四门", "组", "6", "", ""}},
             2);
  w.SubClause("上述价款已含~增值税~、包装费及运至交货地点的运输费，除此之外甲方不得另行收取费用。");
  w.Clause("*质量要求*");
  w.SubClause("商品应为全新、未经使用的合格产品，符合国家标准、行业标准及双方确认的样品。");
  w.SubClause("甲方应随货提供产品合格证、说明书及保修凭证。");
  w.Clause("*交货*");
  w.SubClause("交货时间：______年____月____日前。");
  w.SubClause("交货地点：________________________________，由甲方负责卸货并放置到位。");
  w.SubClause("商品毁损、灭失的风险自交付乙方时起由乙方承担。");
  w.Clause("*验收*");
  w.SubClause("乙方应在收货后____日内验收，对数量、外观及质量有异议的，应在验收期内书面提出。");
  w.SubClause("乙方逾期未提出异议的，视为验收合格，但隐蔽瑕疵除外。");
  w.Clause("*付款方式*");
  // A blank may stand inside a bold run: the underscores are then both bold and underlined, while
  // the percent sign is just bold.
  w.SubClause("合同签订后____日内，乙方支付合同总价的*____%*作为预付款。");
  w.SubClause("验收合格且收到甲方开具的发票后____日内，乙方付清余款。");
  w.Clause("*违约责任*");
  w.SubClause("甲方逾期交货的，每逾期一日按未交货部分价款的*千分之____*向乙方支付违约金。");
  w.SubClause("乙方逾期付款的，每逾期一日按逾期金额的*千分之____*向甲方支付违约金。");
  w.SubClause("商品质量不符合约定的，乙方有权要求退换、修理或减少价款，由此产生的费用由甲方承担。");
  w.Clause("*争议解决*");
  w.SubClause("因本合同发生的争议，双方协商解决；协商不成的，提交~合同签订地~人民法院诉讼解决。");
  w.Clause("*其他*");
  // Tildes underline a value that is already filled in, so it looks like a completed blank.
  // Underscores are for values still to be written.
  w.SubClause("本合同一式~两~份，双方各执一份，自双方签字盖章之日起生效。");
  w.SubClause("本合同未尽事宜，双方可另行签订补充协议，补充协议与本合同具有同等效力。");
  w.Signatures("甲方", "乙方");
}

void EquipmentPurchase(TContractWriter& w) {
  w.Title("设备采购合同");
  w.Right("合同编号：____________");
  w.Parties("供方（甲方）", "需方（乙方）", kCompanyFields);
  w.Gap();
  w.Para("乙方因生产需要向甲方采购设备，双方经协商订立本合同。");
  w.Clause("*设备名称、型号及价格*");
  // Two items and one blank make three item rows, so the total is in row 5.
  PriceTable(w, {{"数控车床", "________", "台", "1", "", ""},
                 {"随机备件", "见清单", "套", "1", "", ""}},
             1);
  w.Clause("*技术要求*");
  w.SubClause("设备的技术参数以双方签字确认的~技术协议~为准，技术协议为本合同的附件。");
  w.SubClause("甲方保证设备为原厂全新产品，无任何权利瑕疵。");
  w.Clause("*交货与安装调试*");
  w.SubClause("甲方应于合同生效后____日内将设备运至乙方指定地点：________________。");
  w.SubClause("甲方负责安装、调试，并对乙方操作人员进行不少于____天的培训。");
  w.Clause("*验收*");
  w.SubClause("设备安装调试完毕后，双方按技术协议共同验收并签署*验收报告*。");
  w.SubClause("验收不合格的，甲方应在____日内免费修复或更换，并重新组织验收。");
  w.Clause("*付款*");
  w.SubClause("预付款：合同生效后支付总价的____%；");
  w.SubClause("验收款：验收合格后支付总价的____%；");
  w.SubClause("质保金：总价的____%，质保期满无质量问题后一次付清。");
  w.Clause("*质量保证*");
  w.SubClause("质保期为验收合格之日起~____个月~。质保期内非因乙方使用不当造成的故障，甲方免费维修。");
  w.SubClause("甲方接到故障通知后应在____小时内响应，____小时内到达现场。");
  w.Clause("*违约责任*");
  w.SubClause("任何一方违约，应赔偿对方因此遭受的直接损失。");
  w.Clause("*其他*");
  w.SubClause("本合同自双方签字盖章之日起生效，一式____份。");
  w.Signatures("甲方", "乙方");
}

void FarmPurchase(TContractWriter& w) {
  w.Title("农产品收购合同");
  w.Parties("收购方（甲方）", "供应方（乙方）", kPersonFields);
  w.Gap();
  w.Para("为稳定农产品产销关系，保障双方权益，甲乙双方就农产品收购事宜订立本合同。");
  // The asterisks close before the colon, so the heading is bold and the clause text follows in
  // the same numbered paragraph. This form suits clauses without subclauses.
  w.Clause("*收购品种与数量*：乙方向甲方交售________（品种），预计数量________公斤。");
  w.Clause("*质量等级与价格*");
  // Five data rows: heads in row 1, three grades in rows 2 to 4 and the remark in row 5. A further
  // grade means changing this count, the loop bound and the row index of the remark together.
  TInForm* t = w.Table({120, 250, 200}, 5, "等级价格");
  w.Label(t, 1, 0, "*等级*");
  w.Label(t, 1, 1, "*质量标准*");
  w.Label(t, 1, 2, "*收购价（元/公斤）*");
  const char* grades[] = {"一级", "二级", "三级"};
  for (Integer r = 0; r < 3; ++r) {
    w.Label(t, r + 2, 0, grades[r]);
    w.Cell(t, r + 2, 1, "");
    w.Cell(t, r + 2, 2, "", psCentre);
  }
  w.Label(t, 5, 0, "备注");
  w.Cell(t, 5, 1, "市场价高于上表价格时，按交售当日市场价收购。");
  // Joins columns 1 and 2, so the remark written to column 1 has 450 pixels of inner width to run
  // in.
  w.Merge(t, 5, 1, 1, 2);
  w.Clause("*交售时间和地点*：______年____月____日至____月____日，在________________交售。");
  w.Clause("*结算*：甲方于每批次验收过磅后____日内以~转账~方式结清货款。");
  w.Clause("*双方义务*");
  w.SubClause("甲方应按时收购，不得无故拒收、压级压价。");
  w.SubClause("乙方应按约定品种和质量交售，不得掺杂使假。");
  w.Clause("*违约责任*：甲方拒收的，应赔偿乙方因此造成的损失；乙方交售不足的，应按不足部分货款的"
           "____%支付违约金。");
  w.Clause("*不可抗力*：因自然灾害等不可抗力不能履行的，双方互不承担责任，但应及时通知对方。");
  w.Signatures("甲方", "乙方");
}

void SeedSale(TContractWriter& w) {
  w.Title("种子购销合同");
  w.Parties("供种方（甲方）", "用种方（乙方）", kCompanyFields);
  w.Gap();
  w.Clause("*种子品种、数量及价格*");
  PriceTable(w, {{"玉米种子", "________", "公斤", "", "", ""},
                 {"小麦种子", "________", "公斤", "", "", ""}},
             1);
  w.Clause("*质量标准*：种子质量不低于国家规定的*净度____%、发芽率____%、含水量____%*。");
  w.Clause("*包装与标签*：甲方应按规定包装并附标签和使用说明，标明品种名称、生产日期及检验结果。");
  w.Clause("*交货*：______年____月____日前由甲方送至________________。");
  w.Clause("*检验*：乙方收货时可抽样封存，对质量有争议的，以封存样品经有资质的检验机构检验的结果"
           "为准。");
  w.Clause("*付款*：货到验收后____日内，乙方一次性付清全部货款。");
  w.Clause("*违约责任*：因种子质量问题造成乙方损失的，甲方应予赔偿。");
  w.Signatures("甲方", "乙方");
}

void HouseLease(TContractWriter& w) {
  w.Title("房屋租赁合同");
  w.Parties("出租人（甲方）", "承租人（乙方）", kPersonFields);
  w.Gap();
  w.Para("根据有关法律规定，甲乙双方就房屋租赁事宜，在平等自愿的基础上达成如下协议。");
  w.Clause("*房屋基本情况*");
  // This table has no head row: labels in columns 0 and 2 name the values to their right, so the
  // contract's data begins in row 1.
  TInForm* t = w.Table({110, 200, 110, 200}, 4, "房屋情况");
  w.Label(t, 1, 0, "房屋坐落");
  w.Cell(t, 1, 1, "");
  // One row by three columns, from column 1 to column 3. The value takes the place of the second
  // label and value pair, which leaves room for a long address.
  w.Merge(t, 1, 1, 1, 3);
  w.Label(t, 2, 0, "建筑面积");
  w.Cell(t, 2, 1, "________平方米");
  w.Label(t, 2, 2, "房屋用途");
  w.Cell(t, 2, 3, "居住");
  w.Label(t, 3, 0, "产权证号");
  w.Cell(t, 3, 1, "");
  w.Label(t, 3, 2, "附属设施");
  w.Cell(t, 3, 3, "见附件清单");
  w.Label(t, 4, 0, "装修情况");
  w.Cell(t, 4, 1, "");
  w.Merge(t, 4, 1, 1, 3);
  w.Clause("*租赁期限*：自______年____月____日起至______年____月____日止，共____个月。");
  w.Clause("*租金及支付*");
  w.SubClause("月租金为人民币*________元*（大写：________________）。");
  w.SubClause("租金按~季~支付，乙方应于每期开始前____日内付清当期租金。");
  w.SubClause("乙方于本合同签订时向甲方支付押金________元，租期届满乙方结清费用并交还房屋后，"
              "甲方无息退还。");
  w.Clause("*费用承担*：租赁期间的水费、电费、燃气费、物业管理费由~乙方~承担，其余费用由甲方承担。");
  w.Clause("*房屋维修*");
  w.SubClause("房屋及附属设施的自然损坏由甲方负责维修。");
  w.SubClause("因乙方使用不当造成损坏的，由乙方负责修复或赔偿。");
  w.Clause("*转租*：未经甲方书面同意，乙方不得将房屋转租或转借他人。");
  w.Clause("*合同解除*：乙方拖欠租金超过____日的，甲方有权解除合同，收回房屋。");
  w.Clause("*房屋交还*：租期届满，乙方应将房屋及设施完好交还，正常损耗除外。");
  w.Signatures("甲方", "乙方");
}

void VehicleLease(TContractWriter& w) {
  w.Title("车辆租赁合同");
  w.Parties("出租方（甲方）", "承租方（乙方）", kCompanyFields);
  w.Gap();
  w.Clause("*租赁车辆*");
  // The same label and value layout as in HouseLease, with three rows. Just the last one is
  // merged, for the list of items handed over.
  TInForm* t = w.Table({110, 200, 110, 200}, 3, "车辆");
  w.Label(t, 1, 0, "品牌型号");
  w.Cell(t, 1, 1, "");
  w.Label(t, 1, 2, "车牌号码");
  w.Cell(t, 1, 3, "");
  w.Label(t, 2, 0, "车辆识别代号");
  w.Cell(t, 2, 1, "");
  w.Label(t, 2, 2, "交车里程");
  w.Cell(t, 2, 3, "________公里");
  w.Label(t, 3, 0, "随车物品");
  w.Cell(t, 3, 1, "行驶证、备用轮胎、随车工具");
  w.Merge(t, 3, 1, 1, 3);
  w.Clause("*租期*：自______年____月____日____时起至______年____月____日____时止。");
  w.Clause("*租金*：每日人民币________元，押金________元，于交车时一次付清。");
  w.Clause("*使用要求*");
  w.SubClause("乙方应安排持有*有效驾驶证*的人员驾驶，不得用于违法活动。");
  w.SubClause("未经甲方同意，乙方不得将车辆转租、抵押或改装。");
  w.Clause("*保险与事故*：车辆已投保~交强险~和商业险；发生事故时乙方应立即报警并通知甲方，"
           "保险不予赔付的损失由责任方承担。");
  w.Clause("*还车*：乙方应按时在约定地点还车，逾期还车的按日租金的____倍计收超期租金。");
  w.Signatures("甲方", "乙方");
}

void SiteLease(TContractWriter& w) {
  w.Title("场地租赁合同");
  w.Parties("出租方（甲方）", "承租方（乙方）", kCompanyFields);
  w.Gap();
  w.Clause("*场地位置及面积*：甲方将位于________________的场地出租给乙方，面积________平方米，"
           "四至范围见附图。");
  w.Clause("*场地用途*：乙方租用该场地用于________________，不得擅自改变用途。");
  w.Clause("*租赁期限*：____年，自______年____月____日起计算。");
  w.Clause("*租金*");
  // One head row and three years. The loop bound, the years array and this count have to agree.
  TInForm* t = w.Table({150, 200, 250}, 4, "租金");
  w.Label(t, 1, 0, "*期间*");
  w.Label(t, 1, 1, "*年租金（元）*");
  w.Label(t, 1, 2, "*支付时间*");
  const char* years[] = {"第一年", "第二年", "第三年"};
  for (Integer r = 0; r < 3; ++r) {
    w.Label(t, r + 2, 0, years[r]);
    w.Cell(t, r + 2, 1, "", psCentre);
    w.Cell(t, r + 2, 2, "当年____月____日前");
  }
  w.Clause("*场地交付*：甲方应于______年____月____日前将场地交付乙方，并保证水电接通。");
  w.Clause("*安全管理*：乙方负责租赁场地内的安全、消防及环境卫生，因乙方原因造成的事故由乙方负责。");
  w.Clause("*续租*：租期届满乙方需续租的，应提前____日书面通知甲方，同等条件下乙方享有优先承租权。");
  w.Signatures("甲方", "乙方");
}

// The section numbers are typed into the headings, unlike those of Clause, so inserting a section
// means renumbering the later ones by hand.
void TechService(TContractWriter& w) {
  w.Title("技术服务合同");
  w.Right("合同编号：____________");
  w.Parties("委托方（甲方）", "服务方（乙方）", kCompanyFields);
  w.Section("一、服务内容");
  w.Para("乙方为甲方提供________________________技术服务，具体要求见本合同附件《服务说明书》。");
  w.Section("二、服务期限与地点");
  w.Para("服务期限自______年____月____日至______年____月____日；服务地点：________________。");
  w.Section("三、服务费用及支付");
  TInForm* t = w.Table({60, 250, 130, 160}, 5, "付款计划");
  w.Label(t, 1, 0, "*期次*");
  w.Label(t, 1, 1, "*付款条件*");
  w.Label(t, 1, 2, "*比例*");
  w.Label(t, 1, 3, "*金额（元）*");
  const char* steps[] = {"合同签订后____日内", "阶段成果经甲方确认后", "全部服务验收合格后"};
  for (Integer r = 0; r < 3; ++r) {
    w.Cell(t, r + 2, 0, std::to_string(r + 1), psCentre, true);
    w.Cell(t, r + 2, 1, steps[r]);
    w.Cell(t, r + 2, 2, "____%", psCentre);
    w.Cell(t, r + 2, 3, "", psCentre);
  }
  w.Label(t, 5, 0, "*合计*");
  // Joins columns 0 to 2 for the total's label, which leaves column 3 as the amount cell under the
  // amounts of the three instalments.
  w.Merge(t, 5, 0, 1, 3);
  w.Cell(t, 5, 3, "", psCentre);
  w.Section("四、双方责任");
  // These three are the contract's own Clause calls, so they are numbered 1 to 3 inside section
  // four.
  w.Clause("甲方应提供服务所需的资料、场地和必要的配合。");
  w.Clause("乙方应按约定的质量和期限完成服务，并对甲方提供的资料*保密*。");
  w.Clause("乙方在服务中形成的技术成果，其知识产权归~甲方~所有，双方另有约定的除外。");
  w.Section("五、验收");
  w.Para("服务完成后，甲方应在____个工作日内组织验收，验收合格的签署验收单。");
  w.Section("六、违约责任");
  w.Para("乙方未按期完成服务的，每逾期一日支付服务费总额____%的违约金；甲方逾期付款的，"
         "按同一标准承担违约责任。");
  w.Section("七、其他");
  w.Para("本合同自双方签字盖章之日起生效，未尽事宜由双方协商解决。");
  w.Signatures("甲方", "乙方");
}

void CleaningService(TContractWriter& w) {
  w.Title("保洁服务合同");
  w.Parties("委托方（甲方）", "服务方（乙方）", kCompanyFields);
  w.Gap();
  w.Clause("*服务区域*：________________________，面积约________平方米。");
  w.Clause("*服务项目及标准*");
  TInForm* t = w.Table({150, 280, 170}, 5, "服务项目");
  w.Label(t, 1, 0, "*服务项目*");
  w.Label(t, 1, 1, "*标准*");
  w.Label(t, 1, 2, "*频次*");
  // Give each row all three strings. A shorter row would still compile, but its missing entries
  // would be null pointers, and Cell's std::string parameter must not be built from null.
  const char* rows[][3] = {{"地面清洁", "无垃圾、无污渍、无积水", "每日____次"},
                           {"卫生间", "无异味，洁具光亮", "每日____次"},
                           {"玻璃门窗", "明亮无手印", "每周____次"},
                           {"垃圾清运", "日产日清", "每日"}};
  for (Integer r = 0; r < 4; ++r) {
    w.Label(t, r + 2, 0, rows[r][0]);
    w.Cell(t, r + 2, 1, rows[r][1]);
    w.Cell(t, r + 2, 2, rows[r][2], psCentre);
  }
  w.Clause("*服务期限*：自______年____月____日起至______年____月____日止。");
  w.Clause("*服务费用*：每月人民币*________元*，甲方于次月____日前支付上月费用。");
  w.Clause("*人员管理*：乙方派驻保洁人员____名，统一着装，遵守甲方的管理制度，其劳动关系及工伤"
           "责任由乙方负责。");
  w.Clause("*考核*：甲方按服务标准每月考核，不达标的可按约定扣减当月服务费。");
  w.Signatures("甲方", "乙方");
}

// Uses no Clause at all: the section numbers and the bracketed item numbers are part of the text
// and have to be kept in order by hand.
void LabourService(TContractWriter& w) {
  w.Title("劳务合同");
  w.Parties("用工方（甲方）", "劳务方（乙方）", kPersonFields);
  w.Section("一、劳务内容");
  w.Para("乙方为甲方提供________________劳务，工作地点为________________。");
  w.Section("二、劳务期限");
  w.Para("自______年____月____日起至______年____月____日止。");
  w.Section("三、劳务报酬");
  w.Para("劳务报酬为每月人民币*________元*（~税前~），甲方于每月____日前以转账方式支付。");
  w.Section("四、双方权利义务");
  w.Para("（一）甲方应提供必要的工作条件和安全防护用品。");
  w.Para("（二）乙方应按甲方要求完成工作，遵守安全操作规程。");
  w.Para("（三）乙方在劳务期间自行负责个人的社会保险，甲方另有约定的除外。");
  w.Section("五、合同解除");
  w.Para("任何一方解除本合同，应提前____日书面通知对方。");
  w.Section("六、争议解决");
  w.Para("双方发生争议的，应协商解决；协商不成的，可向________人民法院起诉。");
  w.Note("注：本合同适用于不建立劳动关系的劳务用工，建立劳动关系的应另行签订劳动合同。");
  w.Signatures("甲方", "乙方");
}

// One row of the library tree. A plain function pointer is enough, since the contract functions
// keep no state of their own and write to the writer they are given.
struct TContractSpec {
  const char* Caption;
  Integer Level;
  void (*Write)(TContractWriter&);  // nil for a folder
};

// The order carries the tree: an entry belongs to the nearest earlier entry with a smaller level.
// 种子购销合同 at level 2 lies in 农副产品 at level 1, which lies in 买卖合同 at level 0. Moving a row can
// therefore put it, and the deeper rows after it, under another folder.
const TContractSpec kLibrary[] = {
    {"买卖合同", 0, nullptr},
    {"商品买卖合同", 1, GoodsSale},
    {"设备采购合同", 1, EquipmentPurchase},
    {"农副产品", 1, nullptr},
    {"农产品收购合同", 2, FarmPurchase},
    {"种子购销合同", 2, SeedSale},
    {"租赁合同", 0, nullptr},
    {"房屋租赁合同", 1, HouseLease},
    {"车辆租赁合同", 1, VehicleLease},
    {"场地租赁合同", 1, SiteLease},
    {"服务合同", 0, nullptr},
    {"技术服务合同", 1, TechService},
    {"保洁服务合同", 1, CleaningService},
    {"劳务合同", 1, LabourService},
};

}  // namespace

// Returns one node for each row of kLibrary, in the same order. The caller appends them as records
// one by one, so this order is also that of the library.
std::vector<TSampleNode> BuildSampleLibrary() {
  std::vector<TSampleNode> nodes;
  for (const TContractSpec& spec : kLibrary) {
    TSampleNode node;
    node.Caption = spec.Caption;
    node.Level = spec.Level;
    node.IsContract = spec.Write != nullptr;
    if (spec.Write) {
      // A new writer for each contract starts with an empty document and fresh numbering. A shared
      // one would add each contract to the end of the one before.
      TContractWriter writer;
      spec.Write(writer);
      // Has to come after Write, because DocString returns what has been written up to the call.
      node.Content = writer.DocString();
    }
    // The node is not used again, so its document string is moved instead of copied.
    nodes.push_back(std::move(node));
  }
  return nodes;
}

}  // namespace kx
