; DOOR.CTL - the sysop's settings for this door.
;
; One setting a line: the key, one or more spaces, then the value exactly as
; it stands (trailing blanks count). Keys match in any case. A line that
; starts with ";", "#" or "%" is a comment; the mark must be the very first
; character. There is no "=": "ComPort=2" is an unknown key. When a key
; appears twice, the line further down wins. A setting left out keeps the
; value from the command line, or the default named below.

; The drop file's directory, C:\BBS\NODE1\ or /bbs/node1/ (a backslash works
; as a slash; the closing separator may be left out), or the drop file
; itself; the file's name comes from DROP.INI. Left out here, so the door
; reads the drop file in the current directory: the sample DOOR.SYS here,
; a caller on COM1. Where none is found, the sysop logs on locally.
;DropFile C:\BBS\NODE1\

; The section of DROP.INI that describes the drop file: DOORSYS, DORINFO,
; DOOR32 or SFDOORS as shipped. Left out, /D chooses, else DOORSYS; a line
; here wins over /D.
;BBSType DOORSYS

; The name the local logon offers when the sysop leaves the name blank.
SysopFirst Orlo
SysopLast Sysop

; The BBS's name, for the door program to show.
BBSName Orlos BBS!

; The serial port, 1 to 4. Left out, /C chooses; 0 here, or neither, takes
; it from the drop file.
;ComPort 2

; A speed the port is locked at. Left out, /B chooses; 0 here, or neither,
; takes it from the drop file.
;LockedBaud 38400

; An interrupt line other than the port's standard one (or /I).
;Irq 5

; Yes to drive the port through a FOSSIL driver; yes, y, true, t, on or a
; number above 0 mean yes; no, n, false, f, off or 0 mean no. Left out, /F
; chooses, else no; a line here wins over /F.
;FOSSIL no

; The port's base address, for the door program (default 0).
;Port $2F8

; The most minutes the door program should allow (default 0: no limit of
; its own).
;MaxTime 30

; The door's own log, for the lines a door writes there: each with the date,
; the time and the node. Nodes share it safely. Left out, nothing is logged.
;LogFile DOOR.LOG
