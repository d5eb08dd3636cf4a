"""Event description pages of the help manual, written from the rule library.

One page per rule, html/warning/<rule id>.html under the help folder, made
from the rule's own fields (name, severity, attack class, technique flags,
popularity, service, default response). Beside them: 0.html, the page shown
when an event has no page of its own, and index.html, the list of every event
by attack class. Pages are UTF-8 HTML with the manual's shared style sheet.
"""

import html
import os
import re

STYLE = "../../style.css"
CONTENTS = "../install/1001.html"

# The same names as the rule editor's grouping roots, for operators who look
# a rule up there.
SEVERITY_ROOT = {1: "低风险", 2: "普通风险", 3: "高风险"}

CLASS_TEXT = {
    0x10: "拒绝服务类攻击以大量的或畸形的报文耗尽目标主机或网络的资源（带宽、连接表、内存、处理能力），"
          "使正常的服务变慢或中断。这类攻击通常不窃取数据，但会影响业务的可用性。",
    0x20: "获取权限类攻击利用服务程序的漏洞、错误配置或弱口令，试图在目标主机上读取文件、执行命令"
          "或取得登录权限。成功的攻击往往是入侵的开始。",
    0x30: "信息收集类攻击探测网络中存活的主机、开放的端口、运行的服务及其版本，或读取本不应公开的信息，"
          "为进一步的攻击做准备。",
    0x40: "可疑网络活动不一定是攻击，但偏离了正常的网络行为（异常报文、代理转发、伪造地址、违规外联等），"
          "可能是攻击的前兆或已被控制的主机的表现。",
    0x50: "网络监控类事件按照安全策略记录网络的使用情况（即时通讯、文件共享、明文口令等），"
          "用于审计，本身并不表示网络受到了攻击。",
}

TECHNIQUE_TEXT = {
    0x80: "针对 Web 服务器上 CGI 程序与脚本页面的攻击：目录遍历、命令注入、SQL 注入、文件包含等。",
    0x100: "以超长或特制的数据使服务程序的缓冲区溢出，可能使程序崩溃或执行攻击者的代码。",
    0x200: "反复尝试用户名与口令的组合，猜解弱口令。",
    0x400: "以大量请求或报文消耗带宽、连接或内存等资源。",
    0x800: "构造不符合协议规范的报文，利用协议栈或服务程序处理异常数据的缺陷。",
    0x1000: "后门或木马程序的控制连接与通信，或其传播行为。",
    0x2000: "扫描与探测主机、端口和服务。",
    0x4000: "来自内部网络主机的违规或攻击行为。",
    0x8000: "不属于以上各类的其它攻击手段。",
}

SEVERITY_ADVICE = {
    3: "该事件危险程度高，应立即处理：确认攻击目标是否运行相应的服务、是否存在该漏洞，检查目标主机"
       "是否已被入侵；需要时在防火墙上阻断攻击来源，并为目标主机安装补丁。",
    2: "请尽快核实：查看攻击来源与攻击目标，确认目标主机是否受到影响；同一来源反复出现时，"
       "考虑在防火墙上阻断该来源。",
    1: "该事件危险程度低，多为探测或策略性事件。留意它出现的频率与来源；短时间内大量出现时，"
       "可能是更严重攻击的前奏。",
}

MONITOR_ADVICE = ("该事件用于审计。请对照单位的安全策略判断该行为是否允许；不需要时，可在规则编辑器中"
                  "停用该规则或去掉“显示在中央控制台上面”的响应方式。")

# Response bits in the order of the rule editor's response tree.
ACTIONS = [
    (0x20000, "显示在中央控制台上面"), (0x1, "写入日志数据库中"), (0x4, "通知防火墙阻断"),
    (0x10000, "使用TCP Killer切断"), (0x40, "声音告警"), (0x20, "发送电子邮件给管理员"),
    (0x100, "运行用户自定义命令"), (0x200, "直接发送到打印机输出"), (0x8, "电话/手机(传呼机)"),
    (0x2, "写入XML文件中"), (0x400, "弹出式告警窗口"), (0x800, "发送SNMP Trap事件"),
]


def _head(title):
    return ("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>%s</title>\n"
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"%s\">\n"
            "</head>\n" % (html.escape(title), STYLE))


def _nav(here):
    links = ['<a href="%s">帮助目录</a>' % CONTENTS]
    if here != "index":
        links.append('<a href="index.html">事件说明一览</a>')
    return '<p class="nav">%s</p>\n' % " | ".join(links)


def _fields(rule, names):
    g = rule["group"]
    sev = g & 0x3
    techs = [n for b, n in names["technique"] if g & b]
    acts = [n for b, n in ACTIONS if rule["action"] & b]
    return sev, [
        ("事件编号", str(rule["id"])),
        ("危险程度", '<span class="sev%d">%s</span>（规则编辑器中的“%s”）'
         % (sev, html.escape(names["severity"][sev]), SEVERITY_ROOT[sev])),
        ("攻击分类", html.escape(names["class"][g & 0x70])),
        ("技术手段", html.escape("、".join(techs)) if techs else "无"),
        ("流行程度", html.escape(names["popularity"][g & 0xC])),
        ("相关服务", html.escape(names["service"][(g >> 20) & 0x3F])),
        ("默认响应", html.escape("、".join(acts)) if acts else "无"),
    ]


def event_page(rule, names):
    """The description page of one rule, as text."""
    g = rule["group"]
    sev, rows = _fields(rule, names)
    out = [_head(rule["msg"]), '<body class="event">\n', _nav("event")]
    out.append("<h1>%s</h1>\n" % html.escape(rule["msg"]))
    out.append('<table class="facts">\n')
    for k, v in rows:
        out.append("<tr><th>%s</th><td>%s</td></tr>\n" % (k, v))
    out.append("</table>\n<h2>说明</h2>\n")
    out.append("<p>探测器的规则 %d 在网络中发现与“%s”相符的通信时报告该事件。</p>\n"
               % (rule["id"], html.escape(rule["msg"])))
    out.append("<p>%s</p>\n" % CLASS_TEXT[g & 0x70])
    techs = [(n, TECHNIQUE_TEXT[b]) for b, n in names["technique"] if g & b]
    if techs:
        out.append("<ul>\n")
        for n, t in techs:
            out.append("<li><b>%s</b>：%s</li>\n" % (html.escape(n), t))
        out.append("</ul>\n")
    out.append("<h2>处理建议</h2>\n<p>%s</p>\n"
               % (MONITOR_ADVICE if g & 0x70 == 0x50 else SEVERITY_ADVICE[sev]))
    out.append('<p>告警的来源、目标与原始数据见告警的<a href="../manual/details.html">详细信息</a>；'
               '规则的启用与响应方式在<a href="../install/109.html">规则编辑器</a>中修改。</p>\n')
    out.append("</body>\n</html>\n")
    return "".join(out)


def unknown_page():
    out = [_head("事件说明"), '<body class="event">\n', _nav("event"),
           "<h1>事件说明</h1>\n",
           "<p>帮助中没有该事件的说明页。它可能来自用户自定义规则、URL过滤或关键字过滤规则，"
           "或来自比控制台的规则库更新的探测器规则。</p>\n",
           '<p>请在<a href="index.html">事件说明一览</a>中按编号查找，升级控制台的规则库'
           '（见<a href="../manual/ruleupdate.html">规则升级与在线升级</a>），或联系管理员。</p>\n',
           "</body>\n</html>\n"]
    return "".join(out)


def index_page(rules, names):
    out = [_head("事件说明一览"), '<body class="event">\n', _nav("index"),
           "<h1>事件说明一览</h1>\n",
           "<p>控制台规则库（版本 %s）中的全部 %d 条规则，按攻击分类排列。点击事件名称查看说明。</p>\n"
           % (html.escape(names["version"]), len(rules)),
           '<p>不在规则库中的事件（自定义规则、URL过滤与关键字过滤规则等）显示<a href="0.html">通用说明</a>。</p>\n']
    for cls in sorted(names["class"]):
        members = [r for r in rules if r["group"] & 0x70 == cls]
        if not members:
            continue
        out.append('<h2 id="c%x">%s（%d）</h2>\n' % (cls >> 4, html.escape(names["class"][cls]),
                                                   len(members)))
        out.append('<table class="list">\n<tr><th>编号</th><th>事件名称</th><th>危险程度</th>'
                   "<th>相关服务</th></tr>\n")
        for r in members:
            sev = r["group"] & 0x3
            out.append('<tr><td>%d</td><td><a href="%d.html">%s</a></td>'
                       '<td class="sev%d">%s</td><td>%s</td></tr>\n'
                       % (r["id"], r["id"], html.escape(r["msg"]), sev,
                          html.escape(names["severity"][sev]),
                          html.escape(names["service"][(r["group"] >> 20) & 0x3F])))
        out.append("</table>\n")
    out.append("</body>\n</html>\n")
    return "".join(out)


def write_pages(folder, rules, names):
    """Write every page into FOLDER (html/warning) and remove pages of rules no longer in the
    library. Returns the number of files written."""
    os.makedirs(folder, exist_ok=True)
    pages = {"0.html": unknown_page(), "index.html": index_page(rules, names)}
    for r in rules:
        pages["%d.html" % r["id"]] = event_page(r, names)
    for name in os.listdir(folder):
        if re.fullmatch(r"\d+\.html", name) and name not in pages:
            os.remove(os.path.join(folder, name))
    for name, text in pages.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    return len(pages)
