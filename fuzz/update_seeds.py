# Writes the seeds of the update client's fuzz targets: check replies
# (ParseCheckReply) and server file lists (ReadServerFileList), each in the
# forms the service may send.
# Usage: update_seeds.py CHECK_FOLDER LIST_FOLDER
import os
import sys


def item(text, big_endian):
    if big_endian:
        return b'\xfe\xff' + text.encode('utf-16-be') + b'%%'
    return b'\xff\xfe' + text.encode('utf-16-le') + b'%%'


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(data)


checks, lists = sys.argv[1], sys.argv[2]
write(checks, 'current', b'Results:[UPTODATE:YES,LATESTVER:2.5%%]News:[')
write(checks, 'newer', b'Results:[uptodate:no,LatestVer:3.0 beta,UPDATEURL:https://a.test/get%%]\r\nNews:['
      + item('Read {https://a.test/x}', False) + item('Gr\u00fc\u00dfe \u2713', True) + b']trailer')
write(checks, 'open_news', b'Results:[UPTODATE:no%%]News:[' + item('one', False) + item('', False))
write(checks, 'no_end', b'Results:[UPTODATE:YES]News:[')
write(checks, 'cut_item', b'Results:[UPTODATE:YES%%]News:[\xff\xfeh\x00i\x00')

listing = ('*Velmora 2.5 files\n+First line\nbrushes.dat % Data:Brushes | 07123\n'
           'VelmoraUpdater.EXE % | 99001\nsky.png%Papers|03002\nplain.dat\n')
write(lists, 'narrow', listing.encode('mac_roman'))
write(lists, 'wide_le', '\ufeff'.encode('utf-16-le') + listing.replace('\n', '\r\n').encode('utf-16-le') + b'\0\0')
write(lists, 'wide_be', '\ufeff'.encode('utf-16-be') + listing.encode('utf-16-be'))
write(lists, 'hostile', b'good.dat % Data | 01\n../x\nx % /etc | 01\n')
write(lists, 'zero', b'good.dat % | 01\0evil.dat % | 02\n')
