[playlist]
NumberOfEntries=2
File1=SITE_ROOT/stream.aac
Title1=Playlist Radio AAC
File2=SITE_ROOT/stream.mp3
Title2=Playlist Radio MP3
Version=2
