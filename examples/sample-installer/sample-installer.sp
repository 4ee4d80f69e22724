sample.side.file=sample-installer.sp
