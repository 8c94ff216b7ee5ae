[playlist]
NumberOfEntries=2
File1=https://example.org/live.aac
Title1=Live <script>
File2=file:///etc/passwd
Title2=Local
Version=2
