[Options]
Title=Книгообеспеченность по полугодиям
[KeyOptions]
Key=one key per discipline
Format:
(v691^I/)
