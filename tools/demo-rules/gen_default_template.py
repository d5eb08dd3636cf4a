#!/usr/bin/env python3
"""Generate share/template/default.template, the demo system rule library,
and the help manual's event description page of every rule in it.

The output is the console's template file form: UTF-16LE with a byte-order
mark, one element per line, CR LF line ends and no line end after </root>.
The rule lines use the writer layout with a blank before "/>".

The output is deterministic: running the script twice gives identical bytes.
Coverage counts (severity, popularity, attack class, technique, service,
actions, active) are printed so the library can be checked at a glance.

The description pages (html/warning/<rule id>.html, 0.html and index.html
under the help folder) are written from the same rules; see event_pages.py.

Usage: gen_default_template.py [--output PATH] [--help-dir DIR]
"""

import argparse
import base64
import collections
import os
import random
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
import event_pages  # noqa: E402

RULEVER = "3.2.0417"
LASTUPDATE = "2026-11-20 9:30:00"
MODELNAME = "default"

# ---------------------------------------------------------------------------
# Group bit layout
# ---------------------------------------------------------------------------

SEVERITY = {1: "轻微", 2: "普通", 3: "严重"}
POPULARITY = {0x0: "无", 0x4: "普通流行", 0x8: "中等流行", 0xC: "非常流行"}
ATTACK_CLASS = {
    0x10: "拒绝服务类攻击",
    0x20: "获取权限类攻击",
    0x30: "信息收集类攻击",
    0x40: "可疑网络活动类",
    0x50: "网络监控类功能",
}
# letter used in the tables below -> (bit, name)
TECHNIQUE = {
    "c": (0x80, "CGI攻击"),
    "o": (0x100, "溢出攻击"),
    "b": (0x200, "暴力猜解攻击"),
    "r": (0x400, "资源消耗攻击"),
    "m": (0x800, "畸形攻击"),
    "t": (0x1000, "木马攻击"),
    "s": (0x2000, "扫描探测攻击"),
    "i": (0x4000, "企业内部攻击"),
    "x": (0x8000, "其它攻击"),
}
SERVICE = {
    1: "Www", 2: "Cgi", 3: "Ftp", 4: "Telnet", 5: "Pop", 6: "Netbios",
    7: "Ssh", 8: "Smtp", 9: "Imap", 10: "Dns", 11: "Tftp", 12: "Finger",
    13: "Kerberos", 14: "Linuxconf", 15: "Ldap", 16: "Sunrpc", 18: "Rsh",
    19: "Rlogin", 20: "Sql", 21: "Lpd", 22: "Irc", 23: "Identd",
    24: "Rsync", 25: "Snmp", 26: "Radius", 27: "Samba", 28: "Cvs",
    29: "Dhcp", 30: "News", 31: "Misc",
}

# Response action bits
ACT_DATABASE = 0x1
ACT_XML = 0x2
ACT_FIREWALL = 0x4
ACT_MAIL = 0x20
ACT_BEEP = 0x40
ACT_TCPKILL = 0x10000
ACT_CONSOLE = 0x20000

# ---------------------------------------------------------------------------
# Rule families
#
# Each family: (first id, default service code, signature head, entries).
# Each entry: "sev pop cls tech [svc] | msg | content [| head]"
#   sev  1..3
#   pop  0..3  (times 4 gives the popularity bits)
#   cls  1..5  (times 0x10 gives the attack class bits)
#   tech letters from TECHNIQUE, or "-" for none
#   svc  optional service code overriding the family's
# ---------------------------------------------------------------------------

FAMILIES = [
    (10000, 31, "tcp any any -> $HOME_NET any", """
2 3 3 s | SCAN TCP SYN 端口扫描 | flags:S; threshold:20/1s
2 3 3 s | SCAN TCP FIN 隐蔽扫描 | flags:F; ack:0
2 2 3 s | SCAN NULL 空标志位扫描 | flags:0; seq:0
2 2 3 sm | SCAN XMAS 圣诞树扫描 | flags:FPU
1 3 3 s | SCAN TCP Connect 全连接扫描 | flags:SA; threshold:30/2s
2 2 3 s | SCAN UDP 端口扫描 | icmp-unreach:3/3; threshold:15/1s | udp any any -> $HOME_NET any
2 1 3 s | SCAN ACK 防火墙规则探测 | flags:A; window:1024
1 2 3 s | SCAN 操作系统指纹识别 | flags:SFPU; dsize:0
2 2 3 sm | SCAN SYN-FIN 同时置位扫描 | flags:SF
1 1 3 s | SCAN 慢速分布式端口扫描 | flags:S; threshold:40/600s
1 0 3 s | SCAN 空闲主机(IDLE)扫描 | ipid:incremental; flags:SA
2 2 3 s | SCAN 木马端口探测 | dport:12345,31337,27374; flags:S
1 1 3 sm | SCAN 分片包扫描 | fragbits:M; dsize:<16
2 2 3 sx | SCAN 漏洞扫描器特征流量 | content:"vuln-probe"; nocase
3 2 3 s 20 | SCAN 数据库端口批量扫描 | dport:1433,1521,3306; threshold:10/1s
"""),
    (10500, 31, "icmp any any -> $HOME_NET any", """
1 3 3 s | ICMP Ping 扫描 | itype:8; threshold:10/1s
1 2 3 s | ICMP 地址掩码请求 | itype:17
1 2 3 s | ICMP 时间戳请求 | itype:13
2 2 1 rm | ICMP Ping of Death 超大包攻击 | dsize:>65000; fragbits:M
2 3 1 r | ICMP Smurf 广播放大攻击 | itype:0; dst:broadcast; threshold:200/1s
2 2 1 r | ICMP 洪水攻击 | threshold:500/1s
2 1 4 x | ICMP 重定向报文 | itype:5
1 2 4 - | ICMP 目的不可达报文异常增多 | itype:3; threshold:100/10s
2 1 4 t | ICMP 隧道隐蔽通信 | itype:0; dsize:>800
1 1 3 s | ICMP 路径跟踪(Traceroute) | ttl:1; itype:8
2 1 1 m | ICMP 畸形分片报文 | fragoffset:>0; itype:8; dsize:<8
1 0 3 s | ICMP 参数问题报文探测 | itype:12
"""),
    (10800, 31, "ip any any -> $HOME_NET any", """
3 2 1 m | IP 分片重叠攻击(Teardrop) | fragbits:M; frag-overlap
3 2 1 m | LAND 源目的地址相同攻击 | sameip; flags:S
2 1 1 m | IP 选项字段畸形 | ipopts:any; ipopts-len:invalid
2 1 4 m | IP 源路由选项报文 | ipopts:lsrr
3 1 1 m | Bonk 畸形 UDP 分片攻击 | frag-offset:invalid | udp any any -> $HOME_NET any
2 1 1 mr | Jolt2 分片洪水 | fragoffset:8190; threshold:300/1s
1 1 4 x | IP 保留地址作为源地址 | src:0.0.0.0/8,127.0.0.0/8
2 2 1 m | TCP 窗口为零的 SYN 报文 | flags:S; window:0
2 0 4 m | IP TTL 过小的异常报文 | ttl:<2; not-icmp
2 1 1 m | Nestea 分片攻击 | fragbits:M; dsize:<8 | udp any any -> $HOME_NET any
"""),
    (11000, 1, "tcp $EXTERNAL_NET any -> $HTTP_SERVERS 80", """
3 3 2 c | WEB-IIS unicode 目录遍历攻击 | uricontent:"/..%c1%1c../"
3 3 2 c | WEB-IIS 二次解码目录遍历 | uricontent:"/..%255c../"
3 2 2 o | WEB-IIS .printer ISAPI 缓冲区溢出 | uricontent:".printer"; content:"|90 90|"
3 3 2 o | WEB-IIS .ida 索引服务溢出 | uricontent:"/default.ida?NNNNNNNN"
2 2 3 c | WEB-IIS ::$DATA 源代码泄露 | uricontent:".asp::$DATA"
2 2 3 c | WEB-IIS +.htr 源代码泄露 | uricontent:"+.htr"
2 1 3 c | WEB-IIS showcode.asp 文件查看 | uricontent:"/Samples/SELECTOR/showcode.asp"
3 2 2 c | WEB-IIS MDAC RDS 远程命令执行 | uricontent:"/msadc/msadcs.dll"
2 1 1 or | WEB-IIS WebDAV SEARCH 超长请求 | content:"SEARCH /"; dsize:>4096
3 2 2 o | WEB-IIS WebDAV ntdll.dll 溢出 | content:"TRANSLATE|3A| f"; content:"|90 90 90 90|"
2 2 3 c | WEB-IIS iisadmpwd 口令修改页面访问 | uricontent:"/iisadmpwd/aexp"
1 1 3 - | WEB-IIS 默认页面访问 | uricontent:"/iisstart.asp"
3 2 2 c | WEB-IIS shtml.dll 扩展利用 | uricontent:"/_vti_bin/shtml.dll"
2 1 2 o | WEB-IIS SSI 包含指令溢出 | content:"#include file="; dsize:>2048
3 3 2 c | WEB-IIS cmd.exe 命令执行 | uricontent:"cmd.exe?/c+"
3 2 2 ct | WEB-IIS root.exe 后门访问 | uricontent:"/scripts/root.exe"
2 1 3 c | WEB-IIS global.asa 文件下载尝试 | uricontent:"/global.asa"
2 1 1 r | WEB-IIS 超长 URL 拒绝服务 | urilen:>8192
3 1 2 o | WEB-IIS Chunked 编码堆溢出 | content:"Transfer-Encoding|3A| chunked"; content:"|FF FF FF FF|"
"""),
    (11200, 1, "tcp $EXTERNAL_NET any -> $HTTP_SERVERS 80", """
3 2 2 o | WEB-APACHE Chunked 编码溢出 | content:"Transfer-Encoding|3A| chunked"; content:"fffffff0"
2 1 3 c | WEB-APACHE server-status 状态页访问 | uricontent:"/server-status"
2 1 1 r | WEB-APACHE 大量斜杠拒绝服务 | content:"////////"; dsize:>2000
3 2 2 o | WEB-APACHE mod_ssl 缓冲区溢出 | client-master-key; keylen:>64 | tcp $EXTERNAL_NET any -> $HTTP_SERVERS 443
2 2 3 c | WEB-APACHE .htaccess 文件读取尝试 | uricontent:"/.htaccess"
2 2 3 c | WEB-APACHE .htpasswd 口令文件读取 | uricontent:"/.htpasswd"
2 1 3 c | WEB-TOMCAT 管理控制台访问 | uricontent:"/manager/html" | tcp $EXTERNAL_NET any -> $HTTP_SERVERS 8080
3 3 2 c | WEB-MISC ../../ 目录遍历攻击 | uricontent:"../../../../"
3 2 2 c | WEB-MISC /etc/passwd 文件读取 | uricontent:"/etc/passwd"
2 3 4 c | WEB-MISC 跨站脚本攻击 <script> | content:"<script>"; nocase
3 3 2 c | WEB-MISC SQL 注入攻击 ' or 1=1 | content:"' or 1=1--"; nocase
3 2 2 c | WEB-MISC SQL 注入 union select | content:"union"; content:"select"; distance:0
2 2 3 c | WEB-MISC SQL 注入探测 and 1=1 & and 1=2 | content:"and 1=1"; content:"and 1=2"
1 2 3 - | WEB-MISC robots.txt 访问 | uricontent:"/robots.txt"
2 1 3 c | WEB-MISC WEB-INF 目录访问 | uricontent:"/WEB-INF/web.xml"
1 1 4 x | WEB-MISC HTTP TRACE 方法请求 | content:"TRACE /"; depth:7
2 1 4 x | WEB-MISC HTTP PUT 文件上传 | content:"PUT /"; depth:5
1 2 3 s | WEB-MISC 目录猜测扫描 | http-status:404; threshold:30/5s
2 2 1 r | WEB-MISC HTTP 慢速请求拒绝服务 | header-incomplete; threshold:100/60s
2 1 1 m | WEB-MISC 畸形 HTTP 请求头 | content:"Host|3A 00|"
3 2 2 o | WEB-MISC 超长 Cookie 缓冲区溢出 | content:"Cookie|3A|"; dsize:>4096
2 2 3 s | WEB-MISC 可疑 User-Agent 扫描工具 | content:"User-Agent|3A| vscan"
3 1 2 c | WEB-MISC 远程文件包含攻击 | uricontent:"=http://"; uricontent:".txt?"
3 2 2 ct | WEB-MISC WebShell 连接特征 | content:"eval(base64_decode("
2 2 4 x | WEB-MISC HTTP 代理 CONNECT 滥用 | content:"CONNECT "; content:"|3A|25 HTTP/1."
2 2 2 b | WEB-MISC HTTP 基本认证暴力猜解 | content:"HTTP/1.1 401"; threshold:20/10s
3 1 2 o | WEB-MISC fp30reg.dll 扩展溢出 | uricontent:"/_vti_bin/_vti_aut/fp30reg.dll"
"""),
    (11600, 2, "tcp $EXTERNAL_NET any -> $HTTP_SERVERS 80", """
3 3 2 c | WEB-CGI phf 远程命令执行 | uricontent:"/cgi-bin/phf?Qalias=%0a"
2 2 3 c | WEB-CGI test-cgi 环境变量泄露 | uricontent:"/cgi-bin/test-cgi?*"
2 2 3 c | WEB-CGI printenv 访问 | uricontent:"/cgi-bin/printenv"
3 2 2 c | WEB-CGI formmail 邮件中继滥用 | uricontent:"/formmail.pl?recipient="
3 2 2 c | WEB-CGI php.cgi 任意文件读取 | uricontent:"/cgi-bin/php.cgi?/etc/passwd"
3 2 2 c | WEB-CGI campas 命令执行 | uricontent:"/cgi-bin/campas?%0a"
3 2 2 c | WEB-CGI webdist.cgi 命令执行 | uricontent:"/cgi-bin/webdist.cgi?distloc=|3B|"
2 1 2 c | WEB-CGI wrap 目录遍历 | uricontent:"/cgi-bin/wrap?/../../"
2 2 3 c | WEB-CGI nph-test-cgi 访问 | uricontent:"/cgi-bin/nph-test-cgi"
3 1 2 co | WEB-CGI count.cgi 缓冲区溢出 | uricontent:"/cgi-bin/count.cgi"; dsize:>1000
2 1 3 c | WEB-CGI finger 网关访问 | uricontent:"/cgi-bin/finger?"
3 2 2 c | WEB-CGI aglimpse 命令执行 | uricontent:"/cgi-bin/aglimpse|0a|"
2 2 2 c | WEB-CGI htsearch 文件读取 | uricontent:"/cgi-bin/htsearch?exclude=`"
2 1 3 c | WEB-CGI view-source 源码查看 | uricontent:"/cgi-bin/view-source?../../"
3 1 2 co | WEB-CGI cgiwrap 缓冲区溢出 | uricontent:"/cgi-bin/cgiwrap/~"; dsize:>600
2 2 2 c | WEB-CGI guestbook.cgi 服务端包含注入 | uricontent:"/guestbook.cgi"; content:"<!--#exec"
3 2 2 c | WEB-CGI awstats 配置参数命令执行 | uricontent:"/awstats.pl?configdir=|7C|"
1 1 3 c | WEB-CGI cgi-bin 目录列举 | content:"GET /cgi-bin/ HTTP"
3 1 2 c | WEB-CGI Shell 环境变量函数注入 () { :; } | content:"() { |3A 3B|}|3B|"
"""),
    (11800, 2, "tcp $EXTERNAL_NET any -> $HTTP_SERVERS 80", """
3 3 2 c | WEB-PHP 远程代码执行 system() 调用 | uricontent:".php?"; content:"system("
2 2 3 c | WEB-PHP phpinfo 信息泄露 | uricontent:"/phpinfo.php"
2 2 3 c | WEB-PHP 数据库管理页面访问 | uricontent:"/phpmyadmin/index.php"
3 2 2 c | WEB-PHP 文件上传绕过 | content:"filename=|22|"; content:".php|22|"
2 2 2 c | WEB-PHP 本地文件包含 | uricontent:"?page=../../"
3 1 2 o | WEB-PHP multipart 解析缓冲区溢出 | content:"multipart/form-data"; boundary-len:>2000
1 1 3 c | WEB-PHP 探针页面访问 | uricontent:"/test.php"
2 2 2 c | WEB-PHP 论坛程序 SQL 注入 | uricontent:"/viewtopic.php?t="; content:"union"
3 1 2 c | WEB-PHP 留言板程序命令执行 | uricontent:"/guestbook.php?cmd="
2 1 3 c | WEB-ASP 数据库文件下载 .mdb | uricontent:".mdb"
3 2 2 c | WEB-ASP 上传页面利用 | uricontent:"/upfile.asp"
2 2 2 cb | WEB-ASP 后台管理登录猜解 | uricontent:"/admin/login.asp"; threshold:20/30s
"""),
    (12000, 8, "tcp $EXTERNAL_NET any -> $SMTP_SERVERS 25", """
3 2 2 o | SMTP 缓冲区溢出尝试 | content:"HELO"; dsize:>500
2 3 3 s | SMTP expn 用户探测 | content:"EXPN "; nocase
2 3 3 s | SMTP vrfy 用户名探测 | content:"VRFY "; nocase
3 2 2 x | SMTP sendmail 管道命令执行 | content:"rcpt to|3A|"; content:"|7C|"
2 2 4 x | SMTP 开放中继测试 | content:"rcpt to|3A|"; content:"%"; content:"@"
2 3 4 x | SMTP 垃圾邮件群发 | content:"rcpt to|3A|"; threshold:100/60s
3 2 2 o | SMTP MAIL FROM 超长地址溢出 | content:"MAIL FROM|3A|"; dsize:>256
3 1 2 o | SMTP RCPT TO 超长地址溢出 | content:"RCPT TO|3A|"; dsize:>512
2 2 4 t | SMTP 附件携带可执行文件 | content:"filename="; content:".exe|22|"
3 2 4 t | SMTP 邮件蠕虫传播 | content:"application/x-msdownload"; content:".pif"
1 1 3 - | SMTP HELP 命令版本探测 | content:"HELP"; depth:4
2 1 2 x | SMTP DEBUG 命令后门利用 | content:"DEBUG"; depth:5
2 1 1 r | SMTP 连接洪水拒绝服务 | flags:S; threshold:200/10s
2 2 2 b | SMTP AUTH 口令暴力猜解 | content:"AUTH LOGIN"; content:"535"; threshold:10/60s
2 1 1 m | SMTP 畸形 MIME 头 | content:"Content-Type|3A|"; content:"boundary=|22 22|"
2 1 4 x | SMTP 伪造发件人域名 | content:"MAIL FROM|3A|<"; sender-check
1 2 5 x | SMTP 邮件内容关键字监控 | keyword-monitor; direction:both
2 1 1 r | SMTP 邮件炸弹 | same-rcpt; threshold:500/300s
"""),
    (12200, 5, "tcp $EXTERNAL_NET any -> $HOME_NET 110", """
3 2 2 o | POP3 USER 命令缓冲区溢出 | content:"USER "; dsize:>256
3 2 2 o | POP3 PASS 命令缓冲区溢出 | content:"PASS "; dsize:>256
2 3 2 b | POP3 口令暴力猜解 | content:"-ERR"; threshold:5/60s
2 2 2 b | POP3 弱口令登录 | content:"PASS "; weak-pass; content:"+OK"
2 1 2 o | POP3 APOP 命令溢出 | content:"APOP "; dsize:>200
1 1 3 x | POP3 LIST 命令异常参数 | content:"LIST -"
2 1 1 m | POP3 畸形 TOP 命令 | content:"TOP -1"
1 1 5 x | POP3 明文口令传输 | content:"PASS "; not-tls
"""),
    (12400, 9, "tcp $EXTERNAL_NET any -> $HOME_NET 143", """
3 2 2 o | IMAP LOGIN 缓冲区溢出 | content:"LOGIN"; dsize:>512
3 2 2 o | IMAP AUTHENTICATE 溢出 | content:"AUTHENTICATE"; dsize:>1024
2 1 2 o | IMAP LSUB 命令溢出 | content:"LSUB |22 22| {"
2 1 2 o | IMAP RENAME 命令溢出 | content:"RENAME"; dsize:>800
2 2 2 b | IMAP 口令暴力猜解 | content:"NO LOGIN failed"; threshold:8/60s
2 1 1 m | IMAP 畸形 FETCH 请求 | content:"FETCH 1|3A|*"; content:"BODY[]<"
1 1 3 x | IMAP CAPABILITY 版本探测 | content:"CAPABILITY"
"""),
    (13000, 3, "tcp $EXTERNAL_NET any -> $HOME_NET 21", """
2 3 2 b | FTP 弱口令登录 | content:"PASS "; weak-pass; content:"230"
2 3 2 b | FTP 口令暴力猜解 | content:"530"; threshold:10/60s
1 3 3 - | FTP 匿名用户登录 | content:"USER anonymous"; nocase
2 2 2 x | FTP root 用户登录尝试 | content:"USER root"
3 2 2 o | FTP SITE EXEC 格式化字符串攻击 | content:"SITE EXEC"; content:"%p"
3 2 2 o | FTP CWD ~ 缓冲区溢出 | content:"CWD ~"; dsize:>300
3 2 2 o | FTP MKD 超长目录名溢出 | content:"MKD"; dsize:>500
2 2 2 o | FTP RNFR 格式化字符串 | content:"RNFR"; content:"%n"
2 2 3 s | FTP PORT 跳板扫描(Bounce) | content:"PORT "; port-not-client
1 1 3 x | FTP SYST 系统类型探测 | content:"SYST"
2 2 3 x | FTP 目录遍历 RETR ../ | content:"RETR ../"
2 1 3 x | FTP 下载 passwd 文件 | content:"RETR"; content:"passwd"
3 1 2 o | FTP glob 通配符溢出 | content:"LIST *?*?*?*?"
2 1 1 r | FTP 大量 PASV 连接消耗资源 | content:"PASV"; threshold:100/10s
1 1 4 x | FTP 上传可执行文件 | content:"STOR "; content:".exe"
1 2 5 x | FTP 明文口令传输 | content:"PASS "; not-tls
3 1 2 t | FTP 会话中出现 Shell 回显 | content:"uid=0(root)" | tcp $HOME_NET 21 -> $EXTERNAL_NET any
"""),
    (13200, 11, "udp $EXTERNAL_NET any -> $HOME_NET 69", """
2 2 3 x | TFTP Get 读取 passwd 文件 | content:"|00 01|"; content:"passwd"
2 2 2 x | TFTP Put 写入可执行文件 | content:"|00 02|"; content:".exe"
2 1 3 x | TFTP 目录遍历 | content:"|00 01|"; content:"../"
3 1 2 o | TFTP 超长文件名溢出 | content:"|00 01|"; dsize:>512
2 1 3 x | TFTP 获取路由器配置文件 | content:"|00 01|"; content:"-confg"
1 0 1 m | TFTP 畸形操作码 | byte_test:2,>,5,0
2 2 4 t | TFTP 蠕虫下载木马程序 | content:"|00 01|"; content:".exe|00|octet"
"""),
    (13500, 4, "tcp $EXTERNAL_NET any -> $HOME_NET 23", """
2 3 2 b | TELNET 弱口令登录 | content:"login|3A| "; weak-pass
2 2 2 b | TELNET 口令暴力猜解 | content:"Login incorrect"; threshold:5/60s
3 2 2 x | TELNET root 用户登录 | content:"login|3A| root"
3 2 2 o | TELNET 环境变量溢出 | content:"|FF FA 27|"; dsize:>512
3 1 2 o | TELNET 选项协商溢出 | content:"|FF F6 FF F6 FF F6|"
2 1 2 x | TELNET TERM 环境变量注入 | content:"|FF FA 18 00|"; content:"/bin"
1 2 5 x | TELNET 明文会话监控 | login-session; log:all
2 1 1 r | TELNET AYT 控制字符拒绝服务 | content:"|FF F6|"; threshold:100/1s
2 1 2 x | TELNET 登录绕过 -froot | content:"-froot"
"""),
    (13700, 7, "tcp $EXTERNAL_NET any -> $HOME_NET 22", """
2 3 2 b | SSH 口令暴力猜解 | content:"SSH-"; threshold:10/60s
3 2 2 o | SSH CRC32 补偿攻击检测溢出 | content:"SSH-1"; dsize:>80000
3 1 2 o | SSH 通道分配整数溢出 | content:"SSH-2"; channel-id:0xffffffff
2 2 3 s | SSH 版本探测 | content:"SSH-1.99"; dsize:<50
2 1 4 x | SSH 协议版本1 降级连接 | content:"SSH-1.5"
2 1 4 x | SSH 非标准端口连接 | content:"SSH-"; depth:4 | tcp $EXTERNAL_NET any -> $HOME_NET !22
1 1 1 m | SSH 畸形密钥交换报文 | kexinit-len:invalid
3 1 2 t | SSH 后门口令登录 | content:"SSH-"; backdoor-magic
"""),
    (13800, 18, "tcp $EXTERNAL_NET any -> $HOME_NET 514", """
3 2 2 x | RSH root 用户远程执行 | content:"|00|root|00|root|00|"
2 1 2 x | RSH 信任关系利用 | content:"+ +"
2 1 2 x | RSH 远程命令执行 | content:"|00|"; content:"/bin/sh"
1 1 4 x | RSH 来自外网的连接 | flags:S; src:!$HOME_NET
3 2 2 x 19 | RLOGIN root 用户登录 | content:"root|00|root|00|" | tcp $EXTERNAL_NET any -> $HOME_NET 513
2 1 2 x 19 | RLOGIN -froot 认证绕过 | content:"-froot|00|" | tcp $EXTERNAL_NET any -> $HOME_NET 513
2 1 2 b 19 | RLOGIN 口令暴力猜解 | content:"Password|3A|"; threshold:5/60s | tcp $EXTERNAL_NET any -> $HOME_NET 513
2 1 2 o 19 | RLOGIN 终端类型溢出 | content:"|00|"; dsize:>300 | tcp $EXTERNAL_NET any -> $HOME_NET 513
1 0 3 - 19 | RLOGIN 会话建立 | flags:PA; content:"|00|"; depth:1 | tcp $EXTERNAL_NET any -> $HOME_NET 513
"""),
    (14000, 6, "tcp $EXTERNAL_NET any -> $HOME_NET 139", """
2 3 3 s | NETBIOS 共享资源枚举 | content:"|FF|SMB|75|"; content:"IPC$"
2 3 3 x | NETBIOS 空会话连接 | content:"IPC$"; null-user
2 3 2 b | NETBIOS 管理员口令猜解 | content:"|FF|SMB|73|"; logon-failure; threshold:10/60s
3 3 2 o | NETBIOS DCOM RPC 接口溢出 | content:"|05 00 0B|"; content:"|B8 4A 9F 4D 1C 7D CF 11|" | tcp $EXTERNAL_NET any -> $HOME_NET 135
3 3 2 o | NETBIOS LSASS 远程溢出 | content:"|FF|SMB"; content:"DsRoleUpgradeDownlevelServer" | tcp $EXTERNAL_NET any -> $HOME_NET 445
3 2 2 o | NETBIOS Workstation 服务溢出 | content:"NetrAddAlternateComputerName" | tcp $EXTERNAL_NET any -> $HOME_NET 445
2 2 3 s | NETBIOS 名称查询 | content:"CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" | udp $EXTERNAL_NET any -> $HOME_NET 137
2 1 1 r | NETBIOS WinNuke 带外数据攻击 | flags:U+
2 2 2 x | NETBIOS ADMIN$ 共享访问 | content:"ADMIN$"
3 2 2 t | NETBIOS 远程创建服务执行程序 | content:"svcctl"; content:"CreateServiceW"
2 2 4 t | NETBIOS 蠕虫共享传播 | content:".exe"; share-write; threshold:20/60s
2 1 1 m | NETBIOS SMB 畸形报文 | content:"|FF|SMB"; wordcount:invalid
1 1 3 x | NETBIOS 域用户列表枚举 | content:"SamrEnumerateUsersInDomain"
3 1 2 o | NETBIOS 打印后台服务溢出 | content:"spoolss"; dsize:>2000
"""),
    (14300, 27, "tcp $EXTERNAL_NET any -> $HOME_NET 139", """
3 2 2 o | SAMBA trans2open 缓冲区溢出 | content:"|FF|SMB|32|"; dsize:>1500
3 1 2 o | SAMBA nttrans 远程溢出 | content:"|FF|SMB|A0|"; param-count:>1024
2 1 3 x | SAMBA 共享目录遍历 | content:"|5C|..|5C|.."
2 1 2 x | SAMBA 符号链接逃逸 | symlink; content:"/../"
2 1 1 r | SAMBA 畸形请求拒绝服务 | content:"|FF|SMB|A0|"; total-data:0
1 1 3 x | SAMBA 服务版本探测 | content:"Unix|00|Samba"
2 1 2 b | SAMBA 用户口令猜解 | wrong-password; threshold:10/60s
"""),
    (14500, 10, "udp $EXTERNAL_NET any -> $HOME_NET 53", """
2 3 3 x | DNS 区域传送请求 | content:"|00 00 FC|"; offset:14 | tcp $EXTERNAL_NET any -> $HOME_NET 53
2 2 3 x | DNS 版本查询 | content:"|07|version|04|bind"; nocase
3 2 2 o | DNS TSIG 记录溢出 | content:"|00 FA 00 FF|"
3 1 2 o | DNS NXT 记录溢出 | content:"|00 1E|"; dsize:>500
2 2 4 x | DNS 缓存投毒尝试 | qid-mismatch; threshold:50/1s | udp $EXTERNAL_NET 53 -> $HOME_NET any
2 2 1 r | DNS 放大攻击 | qtype:ANY; dsize:>512; threshold:100/1s
1 1 1 m | DNS 畸形查询报文 | qdcount:0; ancount:>0
2 1 4 t | DNS 隧道通信 | qname-len:>100; qtype:TXT
1 2 3 s | DNS 反向解析批量探测 | content:"in-addr|04|arpa"; threshold:50/10s
2 1 3 x | DNS hostname.bind 信息查询 | content:"|08|hostname|04|bind"
2 1 4 x | DNS 动态更新请求 | opcode:5
"""),
    (15000, 16, "udp $EXTERNAL_NET any -> $HOME_NET 111", """
2 3 3 x | RPC portmap 服务列举 | content:"|00 01 86 A0|"; proc:4
3 2 2 o | RPC statd 格式化字符串溢出 | content:"|00 01 86 B8|"; content:"%x%x%x"
3 2 2 o | RPC ttdbserverd 缓冲区溢出 | content:"|00 01 86 F3|"; dsize:>800
3 1 2 o | RPC cmsd 缓冲区溢出 | content:"|00 01 86 E4|"; dsize:>1000
3 1 2 x | RPC sadmind 远程命令执行 | content:"|00 01 87 88|"; auth-sys
2 2 3 x | RPC mountd 导出列表查询 | content:"|00 01 86 A5|"; proc:5
3 1 2 o | RPC mountd 缓冲区溢出 | content:"|00 01 86 A5|"; dsize:>1024
1 1 3 x | RPC rusers 用户查询 | content:"|00 01 86 A2|"
2 1 3 x | RPC ypserv 口令映射表获取 | content:"|00 01 86 A4|"; content:"passwd.byname"
2 1 2 o | RPC snmpXdmid 溢出 | content:"|00 01 87 99|"
1 1 3 s | RPC 高端口服务扫描 | content:"|00 00 00 02|" | udp $EXTERNAL_NET any -> $HOME_NET 32771:34000
2 1 3 s | RPC NFS 文件句柄猜测 | content:"|00 01 86 A3|"; threshold:30/10s
"""),
    (15500, 20, "tcp $EXTERNAL_NET any -> $SQL_SERVERS 1433", """
3 3 2 b | SQL sa 空口令登录 | content:"|10 01|"; content:"sa|00|"; empty-pass
2 3 2 b | SQL 口令暴力猜解 | content:"Login failed"; threshold:10/60s
3 3 2 o | SQL Resolution 服务溢出 | content:"|04|"; depth:1; dsize:>100 | udp $EXTERNAL_NET any -> $SQL_SERVERS 1434
3 3 1 or | SQL UDP 1434 蠕虫传播 | content:"|04 01 01 01|"; dsize:376 | udp $EXTERNAL_NET any -> $HOME_NET 1434
3 2 2 x | SQL xp_cmdshell 扩展存储过程调用 | content:"x|00|p|00|_|00|c|00|m|00|d|00|"
2 2 2 x | SQL sp_addlogin 添加用户 | content:"sp_addlogin"; nocase
2 1 3 x | SQL xp_regread 注册表读取 | content:"xp_regread"; nocase
3 1 2 o | SQL pwdencrypt 缓冲区溢出 | content:"pwdencrypt("; dsize:>500
1 1 3 x | SQL 数据库版本探测 @@version | content:"@@version"; nocase
2 2 2 b | SQL root 用户空口令登录 | content:"root|00|"; empty-pass | tcp $EXTERNAL_NET any -> $SQL_SERVERS 3306
2 1 2 b | SQL 数据库监听器口令猜解 | content:"(CONNECT_DATA="; threshold:10/60s | tcp $EXTERNAL_NET any -> $SQL_SERVERS 1521
2 1 1 r | SQL 数据库监听器远程停止 | content:"(COMMAND=stop)" | tcp $EXTERNAL_NET any -> $SQL_SERVERS 1521
2 1 3 x | SQL 数据库监听器状态查询 | content:"(COMMAND=status)" | tcp $EXTERNAL_NET any -> $SQL_SERVERS 1521
1 1 4 - | SQL 跨网段数据库连接 | flags:S; src:!$HOME_NET
3 1 2 o | SQL 认证包超长用户名溢出 | user-len:>256 | tcp $EXTERNAL_NET any -> $SQL_SERVERS 3306
1 1 5 x | SQL 敏感表查询审计 | content:"select"; content:"from users"; nocase
"""),
    (16000, 25, "udp $EXTERNAL_NET any -> $HOME_NET 161", """
2 3 2 b | SNMP public 默认团体名访问 | content:"|04 06|public"
3 2 2 b | SNMP private 可写团体名访问 | content:"|04 07|private"
2 2 2 b | SNMP 团体名暴力猜解 | content:"|A0|"; auth-error; threshold:20/10s
3 2 1 om | SNMP 畸形 BER 编码溢出 | content:"|30 84 FF FF|"
2 1 3 s | SNMP 网段广播探测 | content:"|A0|" | udp $EXTERNAL_NET any -> 255.255.255.255 161
2 1 3 x | SNMP 系统信息获取 | content:"|2B 06 01 02 01 01|"
2 1 2 x | SNMP SET 请求修改配置 | content:"|A3|"
1 1 4 x | SNMP Trap 报文来源异常 | src:!$SNMP_MANAGERS | udp $EXTERNAL_NET any -> $HOME_NET 162
2 1 1 r | SNMP GetBulk 放大攻击 | content:"|A5|"; threshold:100/1s
"""),
    (16300, 12, "tcp $EXTERNAL_NET any -> $HOME_NET 79", """
2 2 3 x | FINGER 用户列表查询 | content:"|0D 0A|"; dsize:<3
2 2 3 x | FINGER root 用户查询 | content:"root"
2 1 3 x | FINGER 重定向查询 | content:"@@"
3 1 2 o | FINGER 缓冲区溢出 | dsize:>512
2 1 2 x | FINGER 管道命令执行 | content:"|7C|"
1 1 3 x | FINGER 0@host 查询 | content:"0@"
2 1 2 o 23 | IDENTD 请求缓冲区溢出 | dsize:>1000 | tcp $EXTERNAL_NET any -> $HOME_NET 113
1 1 3 x 23 | IDENTD 用户身份查询 | content:", 6667" | tcp $EXTERNAL_NET any -> $HOME_NET 113
2 1 1 r 23 | IDENTD 请求洪水 | threshold:200/10s | tcp $EXTERNAL_NET any -> $HOME_NET 113
1 0 4 x 23 | IDENTD 异常响应格式 | content:"USERID |3A|"; dsize:>200 | tcp $HOME_NET 113 -> $EXTERNAL_NET any
"""),
    (16500, 13, "udp $EXTERNAL_NET any -> $HOME_NET 88", """
2 1 2 b | KERBEROS 预认证暴力猜解 | content:"|A1 03 02 01 05|"; preauth-failed; threshold:10/60s
3 1 2 o | KERBEROS KDC 请求溢出 | content:"|6A|"; dsize:>3000
2 1 3 x | KERBEROS 用户名枚举 | principal-unknown; threshold:20/60s
2 1 1 m | KERBEROS 畸形票据请求 | content:"|6C|"; asn1:invalid
1 1 4 x | KERBEROS 票据时间异常 | clock-skew:>300
3 1 2 o 14 | LINUXCONF 远程管理溢出 | dsize:>1024 | tcp $EXTERNAL_NET any -> $HOME_NET 98
2 1 3 x 14 | LINUXCONF 管理端口访问 | content:"GET /" | tcp $EXTERNAL_NET any -> $HOME_NET 98
2 1 2 b 14 | LINUXCONF 管理口令猜解 | content:"401"; threshold:5/60s | tcp $HOME_NET 98 -> $EXTERNAL_NET any
"""),
    (16700, 15, "tcp $EXTERNAL_NET any -> $HOME_NET 389", """
2 2 3 x | LDAP 匿名绑定查询 | content:"|60 05 02 01 03 04 00 80 00|"
3 1 2 o | LDAP 绑定请求溢出 | content:"|60|"; dsize:>2000
2 1 1 m | LDAP 畸形 BER 编码 | content:"|30 84 FF FF FF FF|"
2 1 2 b | LDAP 口令暴力猜解 | invalid-credentials; threshold:10/60s
2 1 3 x | LDAP 目录全量检索 | content:"objectclass"; content:"*"
1 1 5 x | LDAP 明文简单绑定 | simple-bind; not-tls
2 1 2 b 26 | RADIUS 认证暴力猜解 | content:"|03|"; depth:1; threshold:10/60s | udp $HOME_NET 1812 -> $EXTERNAL_NET any
3 1 2 o 26 | RADIUS 属性长度溢出 | attr-len:>253 | udp $EXTERNAL_NET any -> $HOME_NET 1812
2 0 1 m 26 | RADIUS 畸形报文 | radius-len:<20 | udp $EXTERNAL_NET any -> $HOME_NET 1812
1 1 4 x 26 | RADIUS 未知客户端请求 | src:!$NAS_CLIENTS | udp $EXTERNAL_NET any -> $HOME_NET 1812
2 1 1 r 26 | RADIUS 计费请求洪水 | content:"|04|"; depth:1; threshold:300/1s | udp $EXTERNAL_NET any -> $HOME_NET 1813
"""),
    (17000, 31, "tcp $EXTERNAL_NET any -> $HOME_NET any", """
3 3 1 r | DOS SYN Flood 拒绝服务攻击 | flags:S; threshold:1000/1s
3 2 1 r | DOS UDP Flood 拒绝服务攻击 | threshold:2000/1s | udp $EXTERNAL_NET any -> $HOME_NET any
2 2 1 r | DOS Fraggle 广播放大攻击 | dst:broadcast | udp $EXTERNAL_NET any -> $HOME_NET 7
2 1 1 r | DOS Chargen-Echo 回环攻击 | sameport-loop | udp $EXTERNAL_NET 19 -> $HOME_NET 7
3 2 1 r | DOS ACK Flood 攻击 | flags:A; threshold:2000/1s
2 1 1 r | DOS TCP 连接耗尽攻击 | flags:SA; conn:>1000
3 2 1 r 1 | DOS HTTP GET Flood 攻击 | content:"GET "; threshold:500/1s | tcp $EXTERNAL_NET any -> $HTTP_SERVERS 80
3 2 1 t | DOS 分布式拒绝服务控制端指令 | itype:0; icmp_id:668 | icmp $EXTERNAL_NET any -> $HOME_NET any
2 2 1 t | DOS 分布式拒绝服务代理心跳 | content:"*HELLO*" | udp $HOME_NET any -> $EXTERNAL_NET 31335
2 1 1 r | DOS 广播风暴 | threshold:1000/1s | ip any any -> 255.255.255.255 any
2 1 1 rm | DOS 随机伪造源地址洪水 | flags:S; src-entropy:high
2 1 1 r | DOS 分片重组资源耗尽 | fragbits:M; frag-queue:>10000 | ip $EXTERNAL_NET any -> $HOME_NET any
3 1 1 r 1 | DOS SSL 重协商资源耗尽 | renegotiate; threshold:50/1s | tcp $EXTERNAL_NET any -> $HTTP_SERVERS 443
2 1 1 r | DOS ARP 洪水 | arp-rate:>500/1s | arp any any -> any any
"""),
    (17500, 31, "tcp any any -> $HOME_NET any", """
3 3 2 t | BACKDOOR 木马 7626 端口控制连接 | flags:PA | tcp $EXTERNAL_NET any -> $HOME_NET 7626
3 2 2 t | BACKDOOR 木马 12345 端口连接 | content:"|4E 42|" | tcp $EXTERNAL_NET any -> $HOME_NET 12345
3 2 2 t | BACKDOOR UDP 31337 端口后门控制通信 | content:"|CE 63 D1 D2|" | udp $EXTERNAL_NET any -> $HOME_NET 31337
3 2 2 t | BACKDOOR 木马 27374 端口连接 | flags:PA | tcp $EXTERNAL_NET any -> $HOME_NET 27374
3 3 2 t | BACKDOOR 反向连接木马上线 | flags:PA; dsize:>100 | tcp $HOME_NET any -> $EXTERNAL_NET 8000
3 2 2 t | BACKDOOR 反向连接命令行 | content:"C|3A 5C|>"; flags:PA | tcp $HOME_NET any -> $EXTERNAL_NET any
3 2 2 t | BACKDOOR Unix 绑定端口 Shell | content:"uid=0(root)" | tcp $HOME_NET any -> $EXTERNAL_NET any
2 1 2 t | BACKDOOR 远程控制木马心跳 | dsize:4; content:"|00 00 00 01|" | tcp $HOME_NET any -> $EXTERNAL_NET any
2 1 4 t 22 | BACKDOOR IRC 僵尸网络控制通道 | content:"PRIVMSG #"; content:"!scan" | tcp $HOME_NET any -> $EXTERNAL_NET 6667
3 2 4 t 1 | BACKDOOR 僵尸主机 HTTP 上线 | content:"POST /gate.php" | tcp $HOME_NET any -> $EXTERNAL_NET 80
2 0 2 t | BACKDOOR Rootkit 通信特征 | content:"|00 00 5A 5A|"; depth:4
2 2 4 ts | BACKDOOR 蠕虫扫描 135 端口 | flags:S; threshold:50/10s | tcp $HOME_NET any -> any 135
3 2 4 ts | BACKDOOR 蠕虫扫描 445 端口 | flags:S; threshold:50/10s | tcp $HOME_NET any -> any 445
2 1 2 t | BACKDOOR ICMP 后门命令通道 | itype:8; dsize:>500 | icmp $EXTERNAL_NET any -> $HOME_NET any
3 1 2 t | BACKDOOR 木马 6267 端口连接 | flags:PA | tcp $EXTERNAL_NET any -> $HOME_NET 6267
1 1 4 t | BACKDOOR 可疑高端口监听响应 | content:"uid="; flags:SA | tcp $HOME_NET 49152: -> $EXTERNAL_NET any
"""),
    (18000, 22, "tcp $HOME_NET any -> $EXTERNAL_NET 6667", """
1 2 5 x | IRC 聊天频道登录 | content:"NICK "; content:"USER "
2 1 2 o | IRC 客户端 DCC 缓冲区溢出 | content:"DCC SEND"; dsize:>512 | tcp $EXTERNAL_NET 6667 -> $HOME_NET any
2 1 4 t | IRC 频道内木马扩散命令 | content:"PRIVMSG #"; content:".download http"
1 1 5 x | IRC DCC 文件传输 | content:"DCC SEND"
2 1 1 r | IRC 消息洪水攻击 | content:"PRIVMSG"; threshold:100/5s
3 1 2 o 21 | LPD 打印任务缓冲区溢出 | content:"|02|"; depth:1; dsize:>1000 | tcp $EXTERNAL_NET any -> $HOME_NET 515
2 1 2 x 21 | LPD 任意文件删除 | content:"|05|"; content:"../" | tcp $EXTERNAL_NET any -> $HOME_NET 515
1 1 3 x 21 | LPD 打印队列查询 | content:"|03|"; depth:1 | tcp $EXTERNAL_NET any -> $HOME_NET 515
2 1 2 o 21 | LPD 格式化字符串攻击 | content:"%n%n" | tcp $EXTERNAL_NET any -> $HOME_NET 515
2 1 3 x 24 | RSYNC 模块列表枚举 | content:"@RSYNCD|3A|"; content:"|0A 0A|" | tcp $EXTERNAL_NET any -> $HOME_NET 873
2 1 2 x 24 | RSYNC 匿名模块同步 | content:"@RSYNCD|3A| OK"; anon-module | tcp $HOME_NET 873 -> $EXTERNAL_NET any
3 1 2 o 24 | RSYNC 整数溢出 | content:"@RSYNCD|3A|"; len:0xFFFFFFFF | tcp $EXTERNAL_NET any -> $HOME_NET 873
2 1 2 x 24 | RSYNC 路径穿越 | content:"@RSYNCD|3A|"; content:"../" | tcp $EXTERNAL_NET any -> $HOME_NET 873
1 1 3 x 28 | CVS pserver 匿名登录 | content:"BEGIN AUTH REQUEST"; content:"anonymous" | tcp $EXTERNAL_NET any -> $HOME_NET 2401
3 1 2 o 28 | CVS 目录项堆溢出 | content:"Entry /"; content:"Modified" | tcp $EXTERNAL_NET any -> $HOME_NET 2401
2 1 2 b 28 | CVS pserver 口令猜解 | content:"I HATE YOU"; threshold:5/60s | tcp $HOME_NET 2401 -> $EXTERNAL_NET any
2 1 2 x 28 | CVS 任意文件读取 | content:"Argument ../" | tcp $EXTERNAL_NET any -> $HOME_NET 2401
2 1 1 r 29 | DHCP 地址池耗尽攻击 | content:"|01 01 06 00|"; threshold:200/10s | udp any 68 -> any 67
2 2 4 x 29 | DHCP 非法服务器响应 | content:"|02 01 06 00|"; src:!$DHCP_SERVERS | udp any 67 -> any 68
2 1 1 m 29 | DHCP 畸形选项 | option-len:invalid | udp any 68 -> any 67
1 1 3 x 29 | DHCP 主机名信息泄露 | dhcp-option:12 | udp any 68 -> any 67
2 1 2 o 30 | NNTP XPAT 命令缓冲区溢出 | content:"XPAT"; dsize:>512 | tcp $EXTERNAL_NET any -> $HOME_NET 119
1 1 4 x 30 | NNTP 匿名发帖 | content:"POST"; content:"From|3A| " | tcp $EXTERNAL_NET any -> $HOME_NET 119
2 1 2 o 30 | NNTP 格式化字符串攻击 | content:"%s%s%s%s" | tcp $EXTERNAL_NET any -> $HOME_NET 119
1 0 3 x 30 | NNTP 新闻组列表获取 | content:"LIST ACTIVE" | tcp $EXTERNAL_NET any -> $HOME_NET 119
"""),
    (18600, 31, "ip any any -> any any", """
2 3 4 x | ARP 地址欺骗 | arp-reply; mac-change | arp any any -> any any
2 2 4 x | ARP 网关地址冲突 | arp; gateway-mac-mismatch | arp any any -> any any
2 1 3 s | ARP 网段扫描 | arp-request; threshold:50/1s | arp any any -> any any
2 1 2 x | X11 未授权会话连接 | content:"|6C 00 0B 00|" | tcp $EXTERNAL_NET any -> $HOME_NET 6000
2 2 2 b | RFB 远程桌面口令暴力猜解 | content:"RFB 003."; threshold:10/60s | tcp $EXTERNAL_NET any -> $HOME_NET 5900
2 2 2 b | RDP 远程桌面口令猜解 | flags:S; threshold:10/60s | tcp $EXTERNAL_NET any -> $HOME_NET 3389
3 1 2 o | RDP 协议远程溢出 | content:"|03 00|"; dsize:>2000 | tcp $EXTERNAL_NET any -> $HOME_NET 3389
2 1 4 x | SOCKS 代理匿名转发 | content:"|04 01|"; depth:2 | tcp $EXTERNAL_NET any -> $HOME_NET 1080
1 1 4 x | HTTP 代理多级跳转访问 | content:"Via|3A|"; count:3 | tcp $EXTERNAL_NET any -> $HOME_NET 3128
1 1 4 - | 非标准端口 HTTP 通信 | content:"GET "; depth:4 | tcp any any -> any !80
2 1 1 om | UPnP NOTIFY 超长报文 | content:"NOTIFY * HTTP"; dsize:>4000 | udp any any -> any 1900
1 1 3 x | UPnP SSDP 设备发现 | content:"M-SEARCH * HTTP/1.1" | udp any any -> any 1900
2 2 1 r | NTP monlist 放大查询 | content:"|17 00 03 2A|" | udp $EXTERNAL_NET any -> $HOME_NET 123
2 1 4 x | RIP 伪造路由更新 | content:"|02 02|"; depth:2 | udp $EXTERNAL_NET any -> $HOME_NET 520
1 0 4 m | SYSLOG 伪造日志报文 | content:"<"; depth:1; src:!$HOME_NET | udp $EXTERNAL_NET any -> $HOME_NET 514
"""),
    (19000, 31, "tcp $HOME_NET any -> $EXTERNAL_NET any", """
1 2 5 x | POLICY P2P 文件共享下载 | content:"|13|BT-handshake"
1 3 5 x | POLICY 即时通讯软件登录 | im-login; direction:out
1 2 5 x 1 | POLICY 在线视频流媒体访问 | content:"rtsp://"
1 1 5 x | POLICY 网络电话(VoIP)呼叫 | content:"INVITE sip|3A|" | udp $HOME_NET any -> $EXTERNAL_NET 5060
1 1 5 x 1 | POLICY Web 邮箱登录 | content:"POST /login"; content:"mail"
1 1 5 x 1 | POLICY 访问非工作相关网站 | url-category:leisure
2 1 5 x | POLICY 远程控制软件使用 | remote-ctl; direction:out
1 0 5 x | POLICY 大流量文件外传 | bytes:>100M/60s
1 0 5 x | POLICY 非标准端口 HTTPS 通信 | tls; dport:!443
2 1 5 x 1 | POLICY 下载可执行文件 | content:"application/octet-stream"; content:".exe"
1 1 5 x 8 | POLICY 邮件大附件外发 | mail-size:>10M | tcp $HOME_NET any -> $EXTERNAL_NET 25
"""),
    (19500, 31, "ip $HOME_NET any -> any any", """
2 2 4 i | 内网 主机私自外联 | outbound; src:$HOME_NET; policy:deny
2 1 4 i | 内网 非法接入主机 | new-mac; not-in-list
2 1 4 i | 内网 主机 IP 地址盗用 | ip-mac-mismatch
2 1 2 ib 6 | 内网 共享口令猜解 | content:"|FF|SMB|73|"; threshold:10/60s | tcp $HOME_NET any -> $HOME_NET 445
1 1 5 i | 内网 拨号上网检测 | ppp-session
2 1 3 is | 内网 主机横向端口扫描 | flags:S; threshold:30/5s | tcp $HOME_NET any -> $HOME_NET any
3 1 2 it | 内网 主机感染木马外联 | beacon-interval:60 | tcp $HOME_NET any -> $EXTERNAL_NET any
1 1 5 i | 内网 私设代理服务器 | listen:3128,8080; src:$HOME_NET
2 1 5 i | 内网 违规访问核心服务器 | dst:$CORE_NET; policy:deny
1 0 5 i | 内网 主机开启未授权服务 | new-listen
"""),
]


def parse_entry(line):
    fields = [f.strip() for f in line.split(" | ")]
    if len(fields) not in (3, 4):
        raise ValueError("bad entry: %r" % line)
    head = fields[0].split()
    if len(head) not in (4, 5):
        raise ValueError("bad classification: %r" % line)
    sev, pop, cls = int(head[0]), int(head[1]), int(head[2])
    tech = "" if head[3] == "-" else head[3]
    svc = int(head[4]) if len(head) == 5 else None
    return {
        "sev": sev, "pop": pop, "cls": cls, "tech": tech, "svc": svc,
        "msg": fields[1], "content": fields[2],
        "head": fields[3] if len(fields) == 4 else None,
    }


def group_bits(e, svc):
    assert e["sev"] in SEVERITY, e
    assert 0 <= e["pop"] <= 3, e
    assert 1 <= e["cls"] <= 5, e
    assert svc in SERVICE, (svc, e)
    g = e["sev"] | (e["pop"] << 2) | (e["cls"] << 4)
    for ch in e["tech"]:
        g |= TECHNIQUE[ch][0]
    return g | (svc << 20)


def action_bits(e, rng):
    """Pick a response-action mask the way an administrator would tune it."""
    base = ACT_CONSOLE | ACT_DATABASE
    if e["cls"] == 5:  # monitoring: quiet logging
        return base | (ACT_XML if rng.random() < 0.5 else 0)
    act = base | ACT_XML
    if e["sev"] == 1:
        if rng.random() < 0.3:
            act &= ~ACT_XML
        return act
    if e["sev"] == 3:
        r = rng.random()
        if e["cls"] in (1, 2) and r < 0.35:
            act |= ACT_FIREWALL
        elif e["cls"] == 2 and r < 0.6:
            act |= ACT_TCPKILL
        if rng.random() < 0.3:
            act |= ACT_MAIL
        if "t" in e["tech"] and rng.random() < 0.5:
            act |= ACT_BEEP
        return act
    # medium severity
    r = rng.random()
    if "b" in e["tech"] and r < 0.4:
        act |= ACT_TCPKILL
    elif e["cls"] == 1 and r < 0.2:
        act |= ACT_FIREWALL
    elif r < 0.08:
        act |= ACT_MAIL
    return act


def active_flag(e, rng):
    if e["cls"] == 5 and "i" not in e["tech"]:
        return 1 if rng.random() < 0.3 else 0
    if e["sev"] == 1:
        return 0 if rng.random() < 0.2 else 1
    return 0 if rng.random() < 0.03 else 1


def signature_text(head, content, rid):
    sig = "%s (%s; sid:%d; rev:%d;)" % (head, content, rid, 1 + rid % 4)
    return base64.b64encode(sig.encode("ascii")).decode("ascii")


def escape_msg(s):
    return (s.replace("&", "&amp;").replace('"', "&quot;")
             .replace("<", "&lt;").replace(">", "&gt;"))


def build_rules():
    rng = random.Random(20261120)
    rules = []
    seen_msg = set()
    bases = [f[0] for f in FAMILIES] + [80000]
    for fi, (base, svc, head, block) in enumerate(FAMILIES):
        rid = base
        for line in block.strip().splitlines():
            e = parse_entry(line)
            if e["msg"] in seen_msg:
                raise ValueError("duplicate event name: %s" % e["msg"])
            seen_msg.add(e["msg"])
            e["msg"].encode("gbk")  # the console keeps event names as GBK
            s = e["svc"] if e["svc"] is not None else svc
            rules.append({
                "id": rid,
                "action": action_bits(e, rng),
                "active": active_flag(e, rng),
                "group": group_bits(e, s),
                "text": signature_text(e["head"] or head, e["content"], rid),
                "msg": e["msg"],
                "_e": e, "_svc": s,
            })
            # leave the odd hole for retired rules
            rid += 1 if rng.random() < 0.8 else rng.randint(2, 4)
        if rid >= bases[fi + 1]:
            raise ValueError("family %d overruns the next one" % base)
    ids = [r["id"] for r in rules]
    assert ids == sorted(ids) and len(set(ids)) == len(ids)
    assert 10000 <= ids[0] and ids[-1] <= 79999
    return rules


def render(rules):
    lines = ["<?xml version='1.0' encoding='UTF-16'?>", "<root>"]
    lines.append('<rulever value="%s" />' % RULEVER)
    lines.append('<lastupdate value="%s" />' % LASTUPDATE)
    lines.append('<modelname value="%s" />' % MODELNAME)
    for r in rules:
        lines.append('<rule id="%d" action="%d" active="%d" group="%d" '
                     'text="%s" msg="%s" />'
                     % (r["id"], r["action"], r["active"], r["group"],
                        r["text"], escape_msg(r["msg"])))
    text = "\r\n".join(lines) + "\r\n</root>"
    return b"\xff\xfe" + text.encode("utf-16-le")


def report(rules, out=sys.stdout):
    def show(title, counter, names, fmt="0x%x"):
        out.write("%s:\n" % title)
        for k in sorted(names):
            out.write("  %-8s %-12s %d\n" % (fmt % k, names[k], counter.get(k, 0)))
        missing = [k for k in names if counter.get(k, 0) == 0]
        if missing:
            out.write("  MISSING: %s\n" % missing)

    out.write("rules: %d (ids %d-%d)\n" % (len(rules), rules[0]["id"], rules[-1]["id"]))
    show("severity (0x3)", collections.Counter(r["group"] & 0x3 for r in rules), SEVERITY, "%d")
    show("popularity (0xC)", collections.Counter(r["group"] & 0xC for r in rules), POPULARITY)
    show("attack class (0x70)", collections.Counter(r["group"] & 0x70 for r in rules), ATTACK_CLASS)
    tech = collections.Counter()
    for r in rules:
        bits = [b for b, _ in TECHNIQUE.values() if r["group"] & b]
        for b in bits:
            tech[b] += 1
        if not bits:
            tech[0] += 1
    tnames = {b: n for b, n in TECHNIQUE.values()}
    tnames[0] = "(无)"
    show("technique flags", tech, tnames)
    show("service code (0x3F00000)",
         collections.Counter((r["group"] >> 20) & 0x3F for r in rules), SERVICE, "%d")
    out.write("actions:\n")
    for a, n in sorted(collections.Counter(r["action"] for r in rules).items()):
        out.write("  0x%05x %d\n" % (a, n))
    out.write("active: 1=%d 0=%d\n" % (sum(r["active"] for r in rules),
                                       sum(1 - r["active"] for r in rules)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "..", "share", "template", "default.template")
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_help = os.path.join(here, "..", "..", "share", "help", "consolehelp")
    ap.add_argument("--output", default=os.path.normpath(default_out))
    ap.add_argument("--help-dir", default=os.path.normpath(default_help),
                    help="the help folder; event pages go to its html/warning")
    args = ap.parse_args()

    rules = build_rules()
    data = render(rules)
    os.makedirs(os.path.dirname(args.output), exist_ok=True)
    with open(args.output, "wb") as f:
        f.write(data)
    report(rules)
    sys.stdout.write("wrote %s (%d bytes)\n" % (args.output, len(data)))
    names = {
        "severity": SEVERITY, "popularity": POPULARITY, "class": ATTACK_CLASS,
        "technique": sorted(TECHNIQUE.values()), "service": SERVICE, "version": RULEVER,
    }
    folder = os.path.join(args.help_dir, "html", "warning")
    count = event_pages.write_pages(folder, rules, names)
    sys.stdout.write("wrote %d event pages in %s\n" % (count, folder))


if __name__ == "__main__":
    main()
